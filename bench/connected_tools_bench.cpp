#include "features/connected_tools/connected_tools.h"
#include "features/connected_tools/tool_picker_state.h"
#include "features/inbound_agents/mcp_catalog.h"

#include <benchmark/benchmark.h>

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
            for (const ConnectedTool& tool : acc.tools) {
                named += static_cast<int>(acc.toolsNamedBy(tool.name).size());
            }
        }
        benchmark::DoNotOptimize(named);
    }
}
BENCHMARK(BM_ToolsNamedByOncePerLoad)->Unit(benchmark::kMillisecond);

// A tick on a full choice (4 accounts, every tool named, with notes), then
// the cleaning and counting that a save or summary runs.
void BM_ToolChoiceTickAndClean(benchmark::State& state) {
    std::vector<MCPServerSelection> choice;
    for (int a = 0; a < 4; ++a) {
        MCPServerSelection s;
        s.serverId = QStringLiteral("server-%1").arg(a);
        for (int t = 0; t < 256; ++t) {
            s.enabledToolNames << QStringLiteral("tool_%1_%2").arg(a).arg(t);
            s.toolInstructions.insert(s.enabledToolNames.last(), QStringLiteral(" when the caller asks "));
        }
        choice.push_back(std::move(s));
    }
    ToolPickerState picker = ToolPickerState::start(choice);
    bool on = false;
    for (auto _ : state) {
        picker = picker.toggleTool(QStringLiteral("server-2"), QStringLiteral("tool_2_100"), on);
        on = !on;
        const auto cleaned = cleanToolChoice(picker.choice);
        benchmark::DoNotOptimize(toolInstructionChars(cleaned));
    }
}
BENCHMARK(BM_ToolChoiceTickAndClean)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
