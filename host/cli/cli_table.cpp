/*
 * Adds the table subcommand, which reads one CSV file and prints its name, headers and number of
 * data rows, as JSON or as plain text. Parsing fills the shared option values, then the callback
 * reads the whole table before it prints, so a file that cannot be read leaves only the refusal,
 * in the form --json selects.
 */
#include <nlohmann/json.hpp>
#include <ostream>

#include "host/cli/cli.h"
#include "host/cli/csv_file.h"
#include "intake/csv_table.h"
#include "intake/user_error.h"

namespace corvana::cli {

void addTableCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand("table", "读取一个CSV文件，打印文件名、表头和数据行数");
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "CSV文件")->required();
    cmd->add_flag("--json", *json, "以JSON输出");
    cmd->callback([&io, file, json] {
        try {
            const CsvTable table = readCsvFile(*file);
            if (*json) {
                nlohmann::json j;
                j["fileName"] = table.fileName();
                j["headers"] = table.headers();
                j["rowCount"] = table.rowCount();
                io.out << jsonLine(j);
            } else {
                io.out << "文件：" << table.fileName() << "\n";
                io.out << "表头：";
                for (std::size_t i = 0; i < table.headers().size(); ++i) {
                    // The separator goes before every header but the first, so A and B print as
                    // A、B.
                    io.out << (i ? "、" : "") << table.headers()[i];
                }
                io.out << "\n数据行数：" << table.rowCount() << "\n";
            }
        } catch (const UserError& e) {
            printRefusal(io, *json, e.what());
        }
    });
}

}  // namespace corvana::cli
