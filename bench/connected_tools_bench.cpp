#include "bench/list_bench_support.h"
#include "bench/stand_in_bench_support.h"
#include "core/utils/json.h"
#include "features/connected_tools/connected_tools.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/tool_picker_state.h"
#include "features/inbound_agents/mcp_catalog.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>

namespace velquin {
namespace {

// 500 catalogue entries with realistic field lengths; every other one in a
// second category, every seventh unavailable.
std::vector<McpCatalogProvider> catalogue() {
    std::vector<McpCatalogProvider> out;
    for (int i = 0; i < 500; ++i) {
        McpCatalogProvider p;
        p.id = QStringLiteral("entry-%1").arg(i);
        p.name = QStringLiteral("Integration %1").arg(i);
        p.category = i % 2 ? QStringLiteral("CRM") : QStringLiteral("Productivity");
        p.tagline = QStringLiteral("Look up records and keep them in step, number %1").arg(i);
        p.description =
            QStringLiteral("A longer description of what this tool server offers to a receptionist "
                           "and the assistant, with a few more words (%1).")
                .arg(i);
        p.vendor = QStringLiteral("Vendor %1 Inc").arg(i % 40);
        p.available = i % 7 != 0;
        out.push_back(std::move(p));
    }
    return out;
}

void BM_McpCatalogFilterKeystroke(benchmark::State& state) {
    const std::vector<McpCatalogProvider> all = catalogue();
    const QStringList queries = {QStringLiteral("v"), QStringLiteral("ve"), QStringLiteral("ven"),
                                 QStringLiteral(" Vendor 1"), QStringLiteral("records")};
    int i = 0;
    for (auto _ : state) {
        auto shown = filterMcpCatalog(all, queries[i++ % queries.size()], QStringLiteral("CRM"));
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_McpCatalogFilterKeystroke)->Unit(benchmark::kMicrosecond);

// One account of 256 tools whose descriptions name a few others.
ConnectedToolsAccount account(int a) {
    ConnectedToolsAccount out;
    out.serverId = QStringLiteral("server-%1").arg(a);
    for (int t = 0; t < 256; ++t) {
        out.tools.push_back({QStringLiteral("tool_%1_%2").arg(a).arg(t),
                             QStringLiteral("Does step %1; call tool_%2_%3 first and tool_%2_%4 after, never "
                                            "tool_%2_%5x.")
                                 .arg(t)
                                 .arg(a)
                                 .arg((t + 1) % 256)
                                 .arg((t + 7) % 256)
                                 .arg((t + 3) % 256)});
    }
    return out;
}

// What the picker works out once per load: every tool's named tools, for 4 accounts.
void BM_ToolsNamedByOncePerLoad(benchmark::State& state) {
    std::vector<ConnectedToolsAccount> accounts;
    for (int a = 0; a < 4; ++a) {
        accounts.push_back(account(a));
    }
    for (auto _ : state) {
        int named = 0;
        for (const ConnectedToolsAccount& acc : accounts) {
            for (const QStringList& names : acc.toolsNamedByEach()) {
                named += static_cast<int>(names.size());
            }
        }
        benchmark::DoNotOptimize(named);
    }
}
BENCHMARK(BM_ToolsNamedByOncePerLoad)->Unit(benchmark::kMillisecond);

// The 4 accounts' every tool chosen, each with the note.
std::vector<MCPServerSelection> fullChoice(const QString& note) {
    std::vector<MCPServerSelection> choice;
    for (int a = 0; a < 4; ++a) {
        MCPServerSelection s;
        s.serverId = QStringLiteral("server-%1").arg(a);
        for (int t = 0; t < 256; ++t) {
            s.enabledToolNames << QStringLiteral("tool_%1_%2").arg(a).arg(t);
            s.toolInstructions.insert(s.enabledToolNames.last(), note);
        }
        choice.push_back(std::move(s));
    }
    return choice;
}

// A tick on a full choice (4 accounts, every tool named, with notes), then
// the cleaning and counting that a save or summary runs.
void BM_ToolChoiceTickAndClean(benchmark::State& state) {
    ToolPickerState picker = ToolPickerState::start(fullChoice(QStringLiteral(" when the caller asks ")));
    bool on = false;
    for (auto _ : state) {
        picker = picker.toggleTool(QStringLiteral("server-2"), QStringLiteral("tool_2_100"), on);
        on = !on;
        const auto cleaned = cleanToolChoice(picker.choice);
        benchmark::DoNotOptimize(toolInstructionChars(cleaned));
    }
}
BENCHMARK(BM_ToolChoiceTickAndClean)->Unit(benchmark::kMillisecond);

// The picker page over 4 such accounts, every tool chosen with a note: the
// stand-in answers the catalogue, and the page is timed from its build to
// its first paint with the catalogue shown.
Json pickerCatalogue() {
    Json accounts = Json::array();
    for (int a = 0; a < 4; ++a) {
        Json tools = Json::array();
        for (const ConnectedTool& tool : account(a).tools) {
            tools.push_back(
                {{"name", tool.name.toStdString()}, {"description", tool.description.toStdString()}});
        }
        accounts.push_back({{"server_id", "server-" + std::to_string(a)},
                            {"name", "Account " + std::to_string(a)},
                            {"tools", std::move(tools)}});
    }
    return Json{{"accounts", std::move(accounts)}};
}

// The stand-in answering the picker's catalogue.
struct PickerStandIn : bench::TimedStandIn {
    PickerStandIn()
        : TimedStandIn("/api/v1/me/mcp-tools", fake::ScriptedResponse::json(200, pickerCatalogue())) {}
};

struct PickerPage {
    QWidget window;
    ConnectedToolsPickerScreen* screen = nullptr;

    explicit PickerPage(ProviderContainer* container) {
        bench::prepareWindow(window, {1280, 800});
        ConnectedToolsPickerParams params;
        params.initialChoice = fullChoice(QStringLiteral("when the caller asks"));
        screen = new ConnectedToolsPickerScreen(std::move(params), &window);
        screen->setContainer(container);
        screen->resize(window.size());
    }
    // Shows the page and waits for the catalogue.
    bool open() {
        window.show();
        screen->show();
        return bench::spinUntil([this] { return !screen->isLoading(); }, 30000);
    }
    void paint(QImage& frame) { bench::paintWindow(window, frame); }
};

void BM_ToolPickerFirstPaint(benchmark::State& state) {
    PickerStandIn standIn;
    for (auto _ : state) {
        auto page = std::make_unique<PickerPage>(standIn.container.get());
        QImage frame(page->window.size(), QImage::Format_ARGB32_Premultiplied);
        if (!page->open()) {
            state.SkipWithError("the catalogue never showed");
            break;
        }
        page->paint(frame);
        state.SetIterationTime(standIn.secondsSinceAnswer());
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
// From the catalogue's answer leaving the stand-in to the page painted with it.
BENCHMARK(BM_ToolPickerFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A tick on a tool of an open account of 256 chosen tools, to the next paint.
void BM_ToolPickerTick(benchmark::State& state) {
    PickerStandIn standIn;
    PickerPage page(standIn.container.get());
    if (!page.open()) {
        state.SkipWithError("the catalogue never showed");
        return;
    }
    page.screen->setMode(QStringLiteral("server-2"), ToolPickerMode::choose);
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    page.paint(frame);
    bool on = false;
    for (auto _ : state) {
        page.screen->toggleTool(QStringLiteral("server-2"), QStringLiteral("tool_2_100"), on);
        on = !on;
        page.paint(frame);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolPickerTick)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
