/*
 * Runs a RunLog against a LogView box and compares the log's text with what the box holds. Lines
 * handed to the log are gathered first and enter the box at a flush, which the tests bring about
 * directly, through a pump, through the event loop, with a key press or by reading the text.
 * Because text() takes in pending lines while in_box() reads the box alone, a test that must prove
 * an earlier flush checks the box before it calls text(). Other tests cover line ends, stored
 * paths, caret and scroll position, and clearing.
 */
#include "main_window/run_log.h"

#include "main_window/log_view.h"
#include "support/scripted_ui_services.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class RunLogTest : public ::testing::Test {
protected:
    RunLogTest() : log_(new RunLog(&box_)) {}

    // What the box itself holds, read past the log, with CR LF line ends.
    QString in_box() const { return box_.text(u"\r\n"); }

    // Must stay declared before log_: members are initialised in declaration order, and the RunLog
    // is given this box when it is built.
    LogView box_;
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
        // All cases share one fixture, so each starts by dropping the text of the case before.
        log_->clear();
        if (!c.typed.isEmpty()) {
            box_.insert(c.typed);
        }
        // CR LF is added even to a line that already ends in one: "Done.\r\n" goes in as
        // "Done.\r\n\r\n", which shows as an empty line after it.
        for (const QString& line : c.lines) {
            log_->update_log(line);
        }
        EXPECT_EQ(log_->text(), c.expected);
        EXPECT_EQ(in_box(), c.expected);
        // Only the joined pieces are compared, so write_text may split the text wherever it likes.
        QString pieces;
        log_->write_text([&pieces](QStringView piece) { pieces += piece; });
        EXPECT_EQ(pieces, c.expected);
    }
}

TEST_F(RunLogTest, PathLinesReferToTheStoreAndReadAsTheirText) {
    auto store = std::make_shared<PathStore>();
    store->append(u"top.txt");
    store->append(u"a\\b\\deep.txt");
    const std::shared_ptr<const PathStore> shared = store;
    // The baseline counts the references held here, by store and shared, before a log line takes
    // one.
    const long alone = shared.use_count();
    log_->update_log(QStringLiteral("Starting collecting files..."));
    // Paths are numbered from 1 in the order they were appended, so 1 is top.txt and 2 is
    // a\b\deep.txt.
    log_->update_log_path(shared, 1, QStringLiteral(" has the same size."));
    log_->update_log_path(shared, 2, QStringLiteral(" doesn't exist under /r."));
    log_->update_log_path(shared, 2, QStringLiteral(" has the same size."));
    EXPECT_EQ(log_->text(), QStringLiteral("Starting collecting files...\r\n"
                                           "top.txt has the same size.\r\n"
                                           "a\\b\\deep.txt doesn't exist under /r.\r\n"
                                           "a\\b\\deep.txt has the same size.\r\n"));
    EXPECT_EQ(box_.caret(), box_.end());
    // The lines hold the store, not copies of its paths; Clear Log lets it go.
    EXPECT_GT(shared.use_count(), alone);
    log_->clear();
    EXPECT_EQ(shared.use_count(), alone);
    EXPECT_EQ(log_->text(), QString());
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
    // The typed "c" has no line end after it, so the appended line runs on as "cnext".
    log_->update_log(QStringLiteral("next"));
    EXPECT_EQ(log_->text(), QStringLiteral("a\r\nb\r\ncnext\r\n"));
}

TEST_F(RunLogTest, TheLogKeepsTheLineEndsItIsHanded) {
    // A lone CR or LF (typed, pasted or in a line handed over) stays as it is, and U+2028 and
    // U+2029 are characters of their line.
    box_.insert(QStringLiteral("pasted\nlines\rhere "));
    log_->update_log(QStringLiteral("one\ntwo\rthree"));
    log_->update_log(QStringLiteral("a\u2028b\u2029c"));
    EXPECT_EQ(log_->text(),
              QStringLiteral("pasted\nlines\rhere one\ntwo\rthree\r\na\u2028b\u2029c\r\n"));
    // The lines are "pasted", "lines", "here one", "two", "three", the one with U+2028 and U+2029,
    // and the empty one after the last CR LF. A CR LF pair counts as one break.
    EXPECT_EQ(box_.line_count(), 7);
    EXPECT_EQ(box_.line(5), QStringLiteral("a\u2028b\u2029c"));
}

TEST_F(RunLogTest, CaretEndsAtTheEndWithNothingSelected) {
    log_->update_log(QStringLiteral("first"));
    log_->update_log(QStringLiteral("second"));
    // The lines have to be in the box before the caret can be set to positions within them.
    log_->flush();
    box_.set_caret(LogView::Position{0, 2});
    // Passing true keeps the other end at {0, 2}, so the selection spans two lines.
    box_.set_caret(LogView::Position{1, 3}, true);
    ASSERT_TRUE(box_.has_selection());

    log_->update_log(QStringLiteral("third"));
    log_->flush();
    EXPECT_FALSE(box_.has_selection());
    EXPECT_EQ(box_.caret(), box_.end());
    EXPECT_EQ(box_.caret(), (LogView::Position{3, 0}));
    EXPECT_EQ(log_->text(), QStringLiteral("first\r\nsecond\r\nthird\r\n"));
}

TEST_F(RunLogTest, ClearLogEmptiesTheLogAndNothingElse) {
    log_->clear();
    EXPECT_EQ(log_->text(), QString());

    log_->update_log(QStringLiteral("kept in the box"));
    // One line is flushed and the next is left pending, so that clear() has to drop text from both
    // places.
    log_->flush();
    log_->update_log(QStringLiteral("gathered, not yet in the box"));
    log_->clear();
    EXPECT_EQ(log_->text(), QString());
    EXPECT_EQ(box_.toPlainText(), QString());
    // Gives a flush that was queued before the clear its chance to run.
    QCoreApplication::processEvents();
    EXPECT_EQ(box_.toPlainText(), QString());  // nothing gathered comes back later

    log_->update_log(QStringLiteral("first after the clear"));
    EXPECT_EQ(log_->text(), QStringLiteral("first after the clear\r\n"));
}

TEST_F(RunLogTest, CaretIsAtTheEndWheneverAnyoneCanLook) {
    testing::ScriptedUiServices ui;
    // Ties the log to the pump: the hook flushes pending lines when ui.pump() runs.
    ui.set_before_pump([this] { log_->flush(); });
    box_.insert(QStringLiteral("typed\r\n"));
    box_.set_caret(LogView::Position{0, 2});

    // At a pump.
    log_->update_log(QStringLiteral("a"));
    log_->update_log(QStringLiteral("b"));
    EXPECT_TRUE(log_->has_pending());
    ui.pump();
    EXPECT_FALSE(log_->has_pending());
    EXPECT_EQ(box_.caret(), box_.end());
    EXPECT_EQ(in_box(), QStringLiteral("typed\r\na\r\nb\r\n"));

    // Back in the event loop.
    box_.set_caret(LogView::Position{0, 2});
    log_->update_log(QStringLiteral("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box_.caret(), box_.end());

    // Before a key reaches the box: the typed text lands after the appended line.
    box_.set_caret(LogView::Position{0, 2});
    log_->update_log(QStringLiteral("d"));
    QTest::keyClicks(&box_, QStringLiteral("xy"));
    // Had the keys arrived before the flush, they would have landed at {0, 2} and made "tyxyped".
    // Reading the box directly shows that the key press alone brought "d" in.
    EXPECT_EQ(in_box(), QStringLiteral("typed\r\na\r\nb\r\nc\r\nd\r\nxy"));
    log_->update_log(QStringLiteral("e"));
    EXPECT_EQ(log_->text(), QStringLiteral("typed\r\na\r\nb\r\nc\r\nd\r\nxye\r\n"));
}

TEST_F(RunLogTest, AManyLineLogScrollsToItsEndAtTheNextLook) {
    box_.resize(300, 200);
    box_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        const QString line = QStringLiteral("\\folder\\file%1.txt is identical.").arg(i);
        log_->update_log(line);
        expected += line + QStringLiteral("\r\n");
    }
    // Reading the text also moves the 5000 pending lines into the box, so the scroll bar and caret
    // can be checked with no event loop turn in between.
    EXPECT_EQ(log_->text(), expected);
    QScrollBar* bar = box_.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 4900);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(box_.caret(), (LogView::Position{5000, 0}));
}

}  // namespace
}  // namespace quorlin
