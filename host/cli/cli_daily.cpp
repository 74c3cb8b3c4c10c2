// corvana-report daily: the daily report of one date as an HTML document, or
// its figures as JSON.
#include <array>
#include <memory>
#include <ostream>

#include "host/cli/cli.h"
#include "host/cli/cli_workbench.h"
#include "workbench/figures_json.h"
#include "intake/user_error.h"

namespace corvana::cli {
namespace {

struct DailyOptions {
    std::string roster;
    std::array<std::string, 5> lines;  // 交付, 售后, 随手评低分, LFP电池专项回收, 故障维修
    std::string date;
    std::string outputFile;
    bool json = false;
};

// Runs parallel to DailyOptions::lines and to the option bindings in addDailyCommand: the file in
// lines[i] goes to LINE_SLOTS[i], so lines[2], filled by --low-score, loads as dailyLowScore.
// Reordering one of them alone sends files to the wrong slots.
constexpr std::array<SourceKind, 5> LINE_SLOTS = {SourceKind::dailyDelivery, SourceKind::dailyAfterSales,
                                                 SourceKind::dailyLowScore, SourceKind::dailyLfp,
                                                 SourceKind::dailyFaultRepair};

// Loads the files, then sets the date, and takes either the figures or the document from the same
// model. A refusal leaves as a UserError, which the command's callback prints.
void runDaily(Io& io, const DailyOptions& o) {
    CliWorkbench workbench;
    std::vector<std::pair<SourceKind, std::string>> files = {{SourceKind::roster, o.roster}};
    for (std::size_t i = 0; i < LINE_SLOTS.size(); ++i) files.emplace_back(LINE_SLOTS[i], o.lines[i]);
    workbench.loadFiles(files);
    const WorkbenchSnapshot snapshot = workbench.dispatch(SetReportDate{o.date});

    if (o.json) {
        // The figures are printed also for a date that the roster lacks.
        const auto report = workbench.model().dailyReport();
        if (!report) throw UserError(workbench.model().dailyUnavailableReason());
        io.out << dailyFiguresJson(*report, workbench.model().people()) << "\n";
        return;
    }
    // Without a preview there is no document, so this stops before a path is set or a file
    // written.
    if (!snapshot.preview) throw UserError(workbench.model().dailyUnavailableReason());
    // The path has to be known before the download action that uses it; savedFiles then gives the
    // paths to print.
    workbench.saveAs(o.outputFile);
    workbench.dispatch(DownloadReportHtml{});
    for (const std::string& path : workbench.savedFiles()) io.out << path << "\n";
}

}  // namespace

void addDailyCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand("daily", "由班表和五类回访清单生成某一日期的日报（HTML文档或JSON数据）");
    // Shared with the callback, which runs during parsing, after this function has returned; the
    // options bound to its fields also need it alive until then.
    auto o = std::make_shared<DailyOptions>();
    cmd->add_option("--roster", o->roster, "班表CSV")->required();
    cmd->add_option("--delivery", o->lines[0], "交付回访清单CSV")->required();
    cmd->add_option("--after-sales", o->lines[1], "售后回访清单CSV")->required();
    cmd->add_option("--low-score", o->lines[2], "随手评低分回访清单CSV")->required();
    cmd->add_option("--lfp", o->lines[3], "LFP电池专项回收回访清单CSV")->required();
    cmd->add_option("--fault-repair", o->lines[4], "故障维修回访清单CSV")->required();
    cmd->add_option("--date", o->date, "日报日期，YYYY-MM-DD")->required();
    cmd->add_flag("--json", o->json, "以JSON输出数据，不写文档");
    cmd->add_option("-o,--output", o->outputFile, "HTML文档的保存路径（默认：当前目录下以日报标题命名）");
    cmd->callback([&io, o] {
        try {
            runDaily(io, *o);
        } catch (const UserError& e) {
            printRefusal(io, o->json, e.what());
        }
    });
}

}  // namespace corvana::cli
