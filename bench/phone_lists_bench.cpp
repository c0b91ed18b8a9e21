// The phone destination's long lists: 10,000 recents, 10,000 contacts merged
// and searched, a 10,000-message thread painted and an older page merged
// into it.
#include "bench/list_bench_support.h"
#include "core/i18n/formats.h"
#include "core/services/contacts_cache_models.h"
#include "core/services/phone_number_service.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/phone/contacts_view.h"
#include "features/phone/messages_state.h"
#include "features/phone/recents_view.h"
#include "features/phone/sms_thread_rows.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

namespace velquin {
namespace {

constexpr int kRows = 10000;

const QDateTime& newest() {
    static const QDateTime at(QDate(2026, 3, 5), QTime(18, 0), Qt::UTC);
    return at;
}

QString numberOf(int i) {
    return QStringLiteral("+1212%1").arg(5000000 + i % 4000000, 7, 10, QLatin1Char('0'));
}

// ---- recents -----------------------------------------------------------

// 10,000 calls, ten minutes apart: about seventy day sections, one in five
// missed, most with a duration.
RecentsState tenThousandCalls() {
    RecentsState s;
    s.items.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        CallHistoryItem c;
        c.callSessionId = QStringLiteral("call-%1").arg(i);
        c.direction = i % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
        (c.isInbound() ? c.fromPhone : c.toPhone) = numberOf(i);
        c.status = i % 5 == 0 ? QStringLiteral("missed") : QStringLiteral("completed");
        c.durationSeconds = i % 5 == 0 ? 0 : 30 + i % 900;
        c.conversationType = QStringLiteral("pstn");
        c.createdAt = newest().addSecs(-qint64(i) * 600);
        s.items.push_back(std::move(c));
    }
    s.hasMore = true;
    s.hasLoadedOnce = true;
    return s;
}

// The recents tab's list as RecentsView builds it: day sections, painted
// call rows, the number formatted and the time only for painted rows.
struct RecentsPage {
    QWidget window;
    QListView* view;
    PagedListAdapter<RecentsRow>* model;

    RecentsPage() {
        bench::prepareWindow(window, QSize(1280, 800));
        view = new QListView(&window);
        view->setGeometry(window.rect());
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setLayoutMode(QListView::Batched);
        RichRowDelegate::attach(view);
        PagedListAdapter<RecentsRow>::Presenter p;
        QListView* context = view;
        p.id = [](const RecentsRow& r) { return r.call.callSessionId; };
        p.section = [](const RecentsRow& r) { return r.section; };
        p.rich = [context](const RecentsRow& r) {
            const AppLocalizations t = localizationsOrEnglish(context);
            // Nobody in the book: the number formatted, as the cache answers.
            const ContactLookupResult nobody{PhoneNumberService::formatForDisplay(r.call.otherPartyNumber()),
                                             r.call.otherPartyNumber(), std::nullopt, true};
            return recentsRichRow(r.call, nobody, t, formatClockTime(context, r.call.createdAt));
        };
        model = new PagedListAdapter<RecentsRow>(std::move(p), view);
        view->setModel(model);
        window.show();
        QApplication::processEvents();
    }
};

// The grouping into day sections is the view's work on every change, so it is timed too.
void BM_Recents10kFillAndFirstPaint(benchmark::State& state) {
    auto init = PhoneNumberService::init();
    const RecentsState calls = tenThousandCalls();
    const AppLocalizations en(l10n::CatalogueLocale::En);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<RecentsPage>();
        QImage frame = bench::viewportFrame(page->view);
        state.ResumeTiming();
        page->model->setState(recentsListState(calls, en, QStringLiteral("en")));
        page->view->doItemsLayout();
        bench::paintViewport(page->view, frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Recents10kFillAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_Recents10kScrollFrame(benchmark::State& state) {
    auto init = PhoneNumberService::init();
    RecentsPage page;
    const AppLocalizations en(l10n::CatalogueLocale::En);
    page.model->setState(recentsListState(tenThousandCalls(), en, QStringLiteral("en")));
    bench::scrollFrames(state, page.view);
}
BENCHMARK(BM_Recents10kScrollFrame)->Unit(benchmark::kMillisecond);

// ---- contacts ----------------------------------------------------------

CachedContactPtr contactOf(const QString& id, const QString& name, QStringList numbers, bool server) {
    auto c = std::make_shared<CachedContact>();
    c->id = id;
    c->displayName = name;
    c->originalPhoneNumbers = numbers;
    c->phoneNumbers = std::move(numbers);
    c->emails = {id + QStringLiteral("@example.org")};
    c->isFromServer = server;
    c->source = server ? QStringLiteral("manual") : QStringLiteral("device");
    return c;
}

// 10,000 server contacts with two numbers each, and 1,000 device contacts,
// half of them sharing a number with a server contact.
ContactsCacheState tenThousandContacts() {
    ContactsCacheState s;
    s.isLoaded = true;
    for (int i = 0; i < kRows; ++i) {
        s.serverContacts << contactOf(QStringLiteral("server-%1").arg(i),
                                      QStringLiteral("Person%1 Family%2").arg(i).arg(i % 97),
                                      {numberOf(i), QStringLiteral("+1303%1").arg(4000000 + i)}, true);
    }
    for (int i = 0; i < 1000; ++i) {
        const QString number = i % 2 ? numberOf(i * 7) : QStringLiteral("+1415%1").arg(2000000 + i);
        s.contacts << contactOf(QStringLiteral("device-%1").arg(i), QStringLiteral("Device%1 Friend").arg(i),
                                {number}, false);
    }
    return s;
}

void BM_Contacts10kMerged(benchmark::State& state) {
    const ContactsCacheState book = tenThousandContacts();
    for (auto _ : state) {
        const CachedContactList merged = mergedContacts(book);
        benchmark::DoNotOptimize(merged.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Contacts10kMerged)->Unit(benchmark::kMillisecond);

// One search over the merged list, as the tab filters it once the search
// delay has passed: a name that matches few (0), a number's digits (1), a
// word that matches many (2).
void BM_Contacts10kSearched(benchmark::State& state) {
    const CachedContactList merged = mergedContacts(tenThousandContacts());
    const QString queries[] = {QStringLiteral("person9999"), QStringLiteral("303400"),
                               QStringLiteral("family1")};
    const QString& query = queries[state.range(0)];
    for (auto _ : state) {
        CachedContactList found;
        for (const CachedContactPtr& c : merged) {
            if (contactMatches(*c, query))
                found << c;
        }
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_Contacts10kSearched)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- a text thread -----------------------------------------------------

SMSMessage messageOf(int i, int age) {
    SMSMessage m;
    m.messageId = QStringLiteral("msg-%1").arg(i);
    m.conversationPhone = QStringLiteral("+15550100123");
    m.direction = i % 3 ? QStringLiteral("inbound") : QStringLiteral("outbound");
    m.fromPhone =
        m.direction == QLatin1String("outbound") ? QStringLiteral("+15550100999") : m.conversationPhone;
    m.toPhone =
        m.direction == QLatin1String("outbound") ? m.conversationPhone : QStringLiteral("+15550100999");
    m.body = i % 4 ? QStringLiteral("See you at the station at nine %1").arg(i)
                   : QStringLiteral("A longer text that wraps onto a second and maybe a third line of the "
                                    "bubble, about the tickets and the platform %1")
                         .arg(i);
    m.status =
        m.direction == QLatin1String("outbound") ? QStringLiteral("delivered") : QStringLiteral("received");
    m.createdAt = newest().addSecs(-qint64(age) * 1800);
    if (m.direction == QLatin1String("outbound")) {
        m.requestId = QStringLiteral("req-%1").arg(i);
        m.billingStatus = QStringLiteral("settled");
        m.creditsCharged = 1;
    }
    return m;
}

// Oldest first, as the thread keeps them: messages first..first+count-1
// counted back from the newest.
std::vector<SMSMessage> threadOf(int first, int count) {
    std::vector<SMSMessage> out;
    out.reserve(size_t(count));
    for (int i = first + count - 1; i >= first; --i) {
        out.push_back(messageOf(i, i));
    }
    return out;
}

// The thread as the conversation screen sets it up: reversed, from its
// newest end, rows measured around the viewport only.
struct ThreadPage {
    QWidget window;
    PaginatedListView* list;
    QListView* view;
    SmsThreadModel* model;

    ThreadPage() {
        bench::prepareWindow(window, QSize(1280, 800));
        list = new PaginatedListView(&window);
        list->setGeometry(window.rect());
        list->setReverse(true);
        PagedListAdapter<SmsThreadRow>::Presenter p;
        p.id = [](const SmsThreadRow& r) { return QStringLiteral("m:") + r.message.messageId; };
        model = new SmsThreadModel(std::move(p), list);
        list->setModel(model);
        view = list->listView();
        auto* delegate = new SmsBubbleDelegate(model, view, list);
        view->setItemDelegate(delegate);
        list->setLazyRowHeights(delegate);
        window.show();
        QApplication::processEvents();
    }
};

// The rows (with their day labels) are made on every change of the
// thread, so making them is timed with the layout and the first frame.
void BM_SmsThread10kFillAndFirstPaint(benchmark::State& state) {
    const std::vector<SMSMessage> messages = threadOf(0, kRows);
    const AppLocalizations en(l10n::CatalogueLocale::En);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<ThreadPage>();
        QImage frame = bench::viewportFrame(page->view);
        state.ResumeTiming();
        PagedListState<SmsThreadRow> rows;
        rows.items = smsThreadRows(messages, newest(), en, QStringLiteral("en"));
        page->model->setState(rows);
        page->view->doItemsLayout();
        bench::paintViewport(page->view, frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SmsThread10kFillAndFirstPaint)->Unit(benchmark::kMillisecond);

// An older page (newest first, as the service sends it) merged before a
// 10,000-message thread: 50 new messages (0), or a page of 10,000 whose
// first half the thread already holds (1).
void BM_SmsThread10kMergeOlderPage(benchmark::State& state) {
    const std::vector<SMSMessage> current = threadOf(0, kRows);
    std::vector<SMSMessage> page = state.range(0) == 0 ? threadOf(kRows, 50) : threadOf(kRows / 2, kRows);
    std::reverse(page.begin(), page.end());
    for (auto _ : state) {
        const std::vector<SMSMessage> merged = mergedThread(page, true, current);
        benchmark::DoNotOptimize(merged.size());
    }
}
BENCHMARK(BM_SmsThread10kMergeOlderPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
