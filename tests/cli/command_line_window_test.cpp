// quorlin --compare against the real main window, offscreen: over the same trees the command line
// prints the log that the window's log box holds, and exports the file that the window exports.

#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/console_ui_services.h"
#include "main_window/main_window_fixture.h"
#include "main_window/run_log.h"
#include "platform/qt_ui_services.h"
#include "support/qt_printers.h"
#include "support/temp_tree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// Runs one comparison twice over the same tree, through the main window's widgets and through
// run_compare_command, and checks that the log text and the exported file agree. SetUp builds the
// tree under a and b before a test body runs. window_log fills in the form, clicks Start and
// returns the text of the log box; command_line starts from an argument list and captures standard
// output in a temporary file. Both ways get the right root with a trailing '/', so they start from
// the same spelling.
class CommandLineAndWindow : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        show_form();
        // Something of every kind: pairs identical, different in content only and in size, empty
        // files, files of one side only at several depths, and a left name holding "\", which
        // is a file of its own.
        tree_.file(QStringLiteral("a/same.txt"), "0123456789");
        tree_.file(QStringLiteral("b/same.txt"), "0123456789");
        tree_.file(QStringLiteral("a/bytes.bin"), "abcdef");
        // Six bytes on both sides, so a comparison by size alone cannot tell this pair apart; it
        // takes the content.
        tree_.file(QStringLiteral("b/bytes.bin"), "abcdeF");
        tree_.file(QStringLiteral("a/d1/d2/longer.txt"), "12345");
        tree_.file(QStringLiteral("b/d1/d2/longer.txt"), "1234567");
        tree_.file(QStringLiteral("a/d1/empty"), "");
        tree_.file(QStringLiteral("b/d1/empty"), "");
        tree_.file(QStringLiteral("a/d1/left only.txt"), "l");
        tree_.file(QStringLiteral("b/d3/right only.txt"), "rr");
        // Differs from b/same.txt in case alone, so the tree needs a file system that keeps the
        // two names apart.
        tree_.file(QStringLiteral("b/Same.txt"), "x");
        // The name holds one real backslash. The log writes '\' between folders, so the first test
        // looks for this one as U+F05C.
        tree_.native_file("a/back\\slash", "1");
    }

    QString left() const { return tree_.path(QStringLiteral("a")); }
    QString right() const { return tree_.path(QStringLiteral("b")); }

    // Start in the window, the boxes and Ignore Content set as given.
    QString window_log(bool content) {
        find<QComboBox>("left_folder_box")->setEditText(left());
        find<QComboBox>("right_folder_box")->setEditText(right() + u'/');
        find<QCheckBox>("ignore_content_box")->setChecked(!content);
        find<QPushButton>("start_button")->click();
        // click() returns after its handlers have run; a run still going here would leave the log
        // below incomplete.
        EXPECT_FALSE(state_.running);
        return main_window().run_log().text();
    }

    struct Output {
        int status;
        QByteArray out;
    };
    Output command_line(const QStringList& arguments) {
        const CommandLine line = parse_command_line(arguments);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
        Output result{run_compare_command(line, out.get(), err.get()), {}};
        // The output has to leave the stdio buffer, and the position has to be back at the start,
        // before QFile reads the same handle. QFile does not close a handle opened this way, so
        // out stays its owner.
        std::fflush(out.get());
        std::rewind(out.get());
        QFile f;
        EXPECT_TRUE(f.open(out.get(), QIODevice::ReadOnly));
        result.out = f.readAll();
        return result;
    }

    static QByteArray without_date(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        // Cuts the first line with its CR LF: for "date\r\nrest" indexOf gives 4 and the result
        // starts at 6.
        return bytes.mid(bytes.indexOf("\r\n") + 2);
    }

    testing::TempTree tree_;
};

TEST_F(CommandLineAndWindow, TheCommandLinePrintsTheWindowsLog) {
    for (const bool content : {false, true}) {
        SCOPED_TRACE(content ? "--content" : "sizes only");
        // Empties the box so that the second pass compares the log of one run, not of two.
        find<QPushButton>("clear_log_button")->click();
        QString log = window_log(content);
        // Keeps two empty logs from passing as equal.
        ASSERT_TRUE(log.contains(QStringLiteral("Report: ")));
        ASSERT_TRUE(log.contains(QStringLiteral("\\back\uf05cslash doesn't exist under ")));
        QStringList arguments{QStringLiteral("--compare"), left(), right() + u'/'};
        if (content) {
            arguments << QStringLiteral("--content");
        }
        const Output cli = command_line(arguments);
        EXPECT_EQ(cli.status, kExitDifferent);
        // The window ends its lines with CR LF, the command line with LF alone; replace() changes
        // log in place.
        EXPECT_EQ(QString::fromUtf8(cli.out),
                  log.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

TEST_F(CommandLineAndWindow, TheCommandLineExportsTheWindowsFile) {
    window_log(true);
    const QString window_file = tree_.path(QStringLiteral("window.txt"));
    // The answer has to be there before trigger(), which opens the save dialog.
    ui_.answer_dialogs({window_file});
    find<QAction>("without_tables_action")->trigger();
    ASSERT_FALSE(ui_.boxes().empty());
    EXPECT_EQ(ui_.boxes().back().title, QStringLiteral("Success"));

    const QString cli_file = tree_.path(QStringLiteral("cli.txt"));
    const Output cli = command_line({QStringLiteral("--compare"), QStringLiteral("--content"),
                                     QStringLiteral("--export"), cli_file, left(), right() + u'/'});
    EXPECT_EQ(cli.status, kExitDifferent);
    // The tests' UI services give a date of their own; the rest is byte for byte the same.
    EXPECT_EQ(without_date(cli_file), without_date(window_file));
}

TEST_F(CommandLineAndWindow, FoldersGivenToTheWindowFillTheBoxesAndStartNothing) {
    auto* left_folder_box = find<QComboBox>("left_folder_box");
    auto* right_folder_box = find<QComboBox>("right_folder_box");
    const QString default_folder = MainWindow::default_folder();
    main_window().set_folder_box_texts({});
    EXPECT_EQ(left_folder_box->currentText(), default_folder);
    EXPECT_EQ(right_folder_box->currentText(), default_folder);
    main_window().set_folder_box_texts({left()});
    EXPECT_EQ(left_folder_box->currentText(), left());
    EXPECT_EQ(right_folder_box->currentText(), default_folder);
    main_window().set_folder_box_texts({left(), right()});
    EXPECT_EQ(left_folder_box->currentText(), left());
    EXPECT_EQ(right_folder_box->currentText(), right());
    EXPECT_EQ(main_window().run_log().text(), QString());
    EXPECT_TRUE(find<QPushButton>("start_button")->isEnabled());
    EXPECT_EQ(state_.left_files.last(), 0);
}

TEST_F(CommandLineAndWindow, BothWriteTheSameDate) {
    EXPECT_EQ(ConsoleUiServices().short_date(), QtUiServices().short_date());
    // Two empty dates would be equal as well.
    EXPECT_FALSE(ConsoleUiServices().short_date().isEmpty());
}

}  // namespace
}  // namespace quorlin
