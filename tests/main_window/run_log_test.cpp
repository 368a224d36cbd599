#include "main_window/run_log.h"

#include "support/scripted_ui_services.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class RunLogTest : public ::testing::Test {
protected:
    RunLogTest() : log_(new RunLog(&box_)) {}

    // What the box itself holds, read past the log, with CR LF line ends.
    QString in_box() const {
        return box_.document()->toRawText().replace(QChar::ParagraphSeparator,
                                                    QStringLiteral("\r\n"));
    }

    QPlainTextEdit box_;
    RunLog* log_;  // owned by the box
};

TEST_F(RunLogTest, AppendsEachLineWithCrLf) {
    struct Case {
        const char* what;
        QString typed;  // what the user left in the box
        std::vector<QString> lines;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"one line",
         {},
         {QStringLiteral("Starting collecting files...")},
         QStringLiteral("Starting collecting files...\r\n")},
        {"an empty line adds CR LF alone",
         QStringLiteral("x\r\n"),
         {QString()},
         QStringLiteral("x\r\n\r\n")},
        {"a line with CR LF in it is kept",
         {},
         {QStringLiteral("Done.\r\n"), QStringLiteral("Report\r\nline 2")},
         QStringLiteral("Done.\r\n\r\nReport\r\nline 2\r\n")},
        {"typed text without CR LF runs on",
         QStringLiteral("typed"),
         {QStringLiteral("next")},
         QStringLiteral("typednext\r\n")},
        {"characters come back as they went in",
         {},
         {QStringLiteral("\\a\u00a0b\tc\\\u00e9\U0001F600")},
         QStringLiteral("\\a\u00a0b\tc\\\u00e9\U0001F600\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_->clear();
        if (!c.typed.isEmpty()) {
            box_.setPlainText(c.typed);
        }
        for (const QString& line : c.lines) {
            log_->update_log(line);
        }
        EXPECT_EQ(log_->text(), c.expected);
        EXPECT_EQ(in_box(), c.expected);
    }
}

TEST_F(RunLogTest, LineBreaksTheUserTypesReadAsCrLf) {
    // Enter starts a new paragraph and Shift+Enter a line break within one; both show as a new
    // line, so both are CR LF in the log's text.
    box_.show();
    box_.setFocus();
    QTest::keyClicks(&box_, QStringLiteral("a"));
    QTest::keyClick(&box_, Qt::Key_Return);
    QTest::keyClicks(&box_, QStringLiteral("b"));
    QTest::keyClick(&box_, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&box_, QStringLiteral("c"));
    log_->update_log(QStringLiteral("next"));
    EXPECT_EQ(log_->text(), QStringLiteral("a\r\nb\r\ncnext\r\n"));
}

TEST_F(RunLogTest, CaretEndsAtTheEndWithNothingSelected) {
    log_->update_log(QStringLiteral("first"));
    log_->update_log(QStringLiteral("second"));
    log_->flush();
    QTextCursor cursor = box_.textCursor();
    cursor.setPosition(2);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    box_.setTextCursor(cursor);
    ASSERT_TRUE(box_.textCursor().hasSelection());

    log_->update_log(QStringLiteral("third"));
    log_->flush();
    EXPECT_FALSE(box_.textCursor().hasSelection());
    // In characters of the CR LF text less the CR of each line end: the box's own positions.
    EXPECT_EQ(box_.textCursor().position(), box_.document()->characterCount() - 1);
    EXPECT_TRUE(box_.textCursor().atEnd());
    EXPECT_EQ(log_->text(), QStringLiteral("first\r\nsecond\r\nthird\r\n"));
}

TEST_F(RunLogTest, ClearLogEmptiesTheLogAndNothingElse) {
    log_->clear();
    EXPECT_EQ(log_->text(), QString());

    log_->update_log(QStringLiteral("kept in the box"));
    log_->flush();
    log_->update_log(QStringLiteral("gathered, not yet in the box"));
    log_->clear();
    EXPECT_EQ(log_->text(), QString());
    EXPECT_EQ(box_.toPlainText(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(box_.toPlainText(), QString());  // nothing gathered comes back later

    log_->update_log(QStringLiteral("first after the clear"));
    EXPECT_EQ(log_->text(), QStringLiteral("first after the clear\r\n"));
}

TEST_F(RunLogTest, GatheredLinesAreInTheBoxWheneverAnyoneCanLook) {
    testing::ScriptedUiServices ui;
    ui.set_before_pump([this] { log_->flush(); });

    // At a pump.
    log_->update_log(QStringLiteral("a"));
    log_->update_log(QStringLiteral("b"));
    ui.pump();
    EXPECT_EQ(in_box(), QStringLiteral("a\r\nb\r\n"));

    // Back in the event loop.
    log_->update_log(QStringLiteral("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(in_box(), QStringLiteral("a\r\nb\r\nc\r\n"));

    // Before a key reaches the box: the typed text lands after the gathered line.
    log_->update_log(QStringLiteral("d"));
    QTest::keyClicks(&box_, QStringLiteral("xy"));
    EXPECT_EQ(in_box(), QStringLiteral("a\r\nb\r\nc\r\nd\r\nxy"));
    log_->update_log(QStringLiteral("e"));
    EXPECT_EQ(log_->text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\nxye\r\n"));
}

TEST_F(RunLogTest, LinesBetweenTwoLooksGoInAsOneInsertionOfBoundedSize) {
    int changes = 0;
    QObject::connect(box_.document(), &QTextDocument::contentsChange, &box_,
                     [&](int, int, int) { ++changes; });
    QString expected;
    const auto append = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const QString line = QStringLiteral("\\folder\\file%1.txt is identical.").arg(i);
            log_->update_log(line);
            expected += line + QStringLiteral("\r\n");
        }
    };
    append(RunLog::kMaxBatchLines - 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log_->has_pending());
    EXPECT_EQ(log_->text(), expected);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(log_->has_pending());

    // However fast lines come, a batch goes in once it is full; the caret still goes to the end
    // at the next look.
    QTextCursor start(box_.document());
    box_.setTextCursor(start);
    append(RunLog::kMaxBatchLines * 3 + 5);
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(log_->has_pending());
    EXPECT_EQ(log_->text(), expected);
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(box_.textCursor().atEnd());
    EXPECT_EQ(box_.document()->blockCount(), RunLog::kMaxBatchLines * 4 + 5);
}

}  // namespace
}  // namespace quorlin
