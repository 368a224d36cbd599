/*
 * Checks the text that write_report makes from the counters in the shared state. The same report
 * goes to a message box and, followed by a row of hyphens, to the log. It is written once for each
 * setting of Ignore Content, which changes the label of the second count and nothing else.
 */
#include "engine/run_report.h"

#include "run_fixture.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::RunFixture;

class RunReport : public RunFixture {};

TEST_F(RunReport, LogBlockAndBox) {
    struct Row {
        bool ignore_content;
        const char* second_line;
    };
    const Row rows[] = {{false, "# of identical pairs: 1"}, {true, "# of pairs of same size: 1"}};
    // The counts are printed as they stand and need not add up; a zero still gets its line.
    state.examined = 3;
    state.n_same = 1;
    state.n_different = 1;
    state.n_only_left = 0;
    state.n_only_right = 12;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.second_line);
        view.log.clear();
        view.ignore = row.ignore_content;
        // Without this, boxes()[0] in the second pass would still be the first pass's box.
        ui.clear_records();
        write_report(ctx);
        const QString box = QStringLiteral(
                                "Report: \r\n"
                                "# of pairs examined totally: 3\r\n") +
                            QLatin1String(row.second_line) +
                            QStringLiteral(
                                "\r\n"
                                "# of different pairs: 1\r\n"
                                "# of files only left has: 0\r\n"
                                "# of files only right has: 12\r\n");
        // The log box ends each entry with a CRLF of its own, which makes the empty line after
        // "Done.\r\n".
        EXPECT_EQ(view.log, QStringList({QStringLiteral("Done.\r\n"),
                                         box + QStringLiteral("----------\r\n")}));
        // In the log box: "Done.", an empty line, the report, the hyphens and an empty line.
        EXPECT_TRUE(view.log_text().startsWith(QStringLiteral("Done.\r\n\r\nReport: \r\n")));
        EXPECT_TRUE(view.log_text().endsWith(QStringLiteral("12\r\n----------\r\n\r\n")));
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, box);
        EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Report"));
        EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::Information);
        EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::Ok);
    }
}

}  // namespace
}  // namespace quorlin
