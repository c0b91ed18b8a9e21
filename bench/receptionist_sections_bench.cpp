// The receptionist editor's sections over a large record (100 FAQs, 50
// services, 20 staff): opening to the first paint, opening until every row of
// the long lists is made, one keystroke as the screen hands it to the
// sections, and the time-zone completion.
#include "core/theme/app_theme.h"
#include "features/inbound_agents/inbound_agent_editor_rules.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/inbound_agents/sections/section_fields.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velquin {
namespace {

InboundAgent largeAgent() {
    InboundAgent a;
    a.agentId = QStringLiteral("a1");
    a.businessProfile = BusinessProfile{};
    a.businessProfile->name = QStringLiteral("Salon");
    for (int i = 0; i < 100; ++i) {
        a.knowledgeBase.push_back({QStringLiteral("Question number %1?").arg(i),
                                   QStringLiteral("An answer of a sentence or two for question %1.").arg(i)});
    }
    for (int i = 0; i < 20; ++i) {
        EmployeeBinding e;
        e.displayName = QStringLiteral("Person %1").arg(i);
        e.employeeId = slugifyEmployeeId(e.displayName);
        e.active = true;
        a.employees.push_back(e);
    }
    for (int i = 0; i < 50; ++i) {
        ServiceItem s;
        s.name = QStringLiteral("Service %1").arg(i);
        s.durationMinutes = 30;
        s.price = QStringLiteral("30 €");
        s.assignedEmployeeIds = {a.employees[i % 20].employeeId};
        a.serviceCatalog.push_back(s);
    }
    return a;
}

// The editor's part of the screen without the service: the sections in their view.
class BenchHost : public InboundAgentEditorHost {
public:
    explicit BenchHost(InboundAgent agent) : agent_(std::move(agent)) {
        registerReceptionistSections();
        window.resize(1280, 900);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* column = new QVBoxLayout(&window);
        view = new ReceptionistSectionsView(false);
        column->addWidget(view);
        for (const QString& id : inboundAgentSectionIds()) {
            if (const InboundAgentSectionFactory* make = inboundAgentSectionFactory(id)) {
                sections.emplace_back((*make)(*this));
                view->addSection(id, sections.back()->widget());
            }
        }
        set(agent_);
        window.show();
        QApplication::processEvents();
    }
    ~BenchHost() override { sections.clear(); }

    const InboundAgent& agent() const override { return agent_; }
    void set(InboundAgent agent) override {
        // As the screen does: the first copy reaches every section, an edit
        // only the sections whose part changed.
        const bool first = !shown_;
        const InboundAgent before = std::exchange(agent_, std::move(agent));
        shown_ = true;
        view->refresh(agent_);
        for (auto& s : sections) {
            if (first) {
                s->update(agent_);
            } else {
                s->edited(before, agent_);
            }
        }
        // What the screen does per change to know whether it is dirty.
        benchmark::DoNotOptimize(agentComparableJson(agent_));
    }
    // Until the long lists have made their rows after the first paint; false
    // when a list never came to be painted.
    bool settle() {
        const auto lists = window.findChildren<SectionEntryList*>();
        const auto pending = [&] {
            return std::any_of(lists.begin(), lists.end(),
                               [](SectionEntryList* l) { return !l->isComplete(); });
        };
        for (int turn = 0; turn < 1000 && pending(); ++turn) {
            QApplication::processEvents();
        }
        // The show and paint of the rows that joined last.
        QApplication::processEvents();
        return !pending();
    }
    std::optional<QString> fieldError(const QString&) const override { return std::nullopt; }
    void clearFieldError(const QString&) override {}
    const std::vector<CalendarSuggestion>& calendarSuggestions() const override { return suggestions_; }

    QWidget window;
    ReceptionistSectionsView* view = nullptr;
    std::vector<std::unique_ptr<InboundAgentSection>> sections;

private:
    bool shown_ = false;
    InboundAgent agent_;
    std::vector<CalendarSuggestion> suggestions_;
};

void BM_ReceptionistEditorOpen(benchmark::State& state) {
    const InboundAgent agent = largeAgent();
    for (auto _ : state) {
        BenchHost host(agent);
        benchmark::DoNotOptimize(host.window.sizeHint());
    }
}
BENCHMARK(BM_ReceptionistEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReceptionistEditorOpenComplete(benchmark::State& state) {
    const InboundAgent agent = largeAgent();
    for (auto _ : state) {
        BenchHost host(agent);
        if (!host.settle()) {
            state.SkipWithError("rows never made");
            return;
        }
        benchmark::DoNotOptimize(host.window.sizeHint());
    }
}
BENCHMARK(BM_ReceptionistEditorOpenComplete)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReceptionistEditorKeystroke(benchmark::State& state) {
    BenchHost host(largeAgent());
    if (!host.settle()) {
        state.SkipWithError("rows never made");
        return;
    }
    QLineEdit* name = nullptr;
    for (QLineEdit* e : host.window.findChildren<QLineEdit*>()) {
        if (e->text() == QLatin1String("Salon")) {
            name = e;
        }
    }
    if (!name) {
        state.SkipWithError("no business name field");
        return;
    }
    name->setFocus();
    int i = 0;
    for (auto _ : state) {
        const bool erase = i++ % 2;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("a"));
        QApplication::sendEvent(name, &press);
        // What follows a keystroke: the layout it asked for and the paint of what changed.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ReceptionistEditorKeystroke)->Unit(benchmark::kMillisecond);

void BM_TimezoneCompletion(benchmark::State& state) {
    const QStringList& zones = availableTimezones();
    const QStringList queries = {QString(), QStringLiteral("a"), QStringLiteral("new"),
                                 QStringLiteral("Europe/B"), QStringLiteral("zzz")};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timezoneOptions(zones, queries[i++ % queries.size()]));
    }
    state.counters["zones"] = static_cast<double>(zones.size());
}
BENCHMARK(BM_TimezoneCompletion)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
