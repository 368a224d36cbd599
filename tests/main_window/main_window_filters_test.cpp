#include "main_window/filter_settings.h"
#include "main_window/filters_dialog.h"
#include "main_window/main_window.h"
#include "main_window_fixture.h"
#include "support/qt_printers.h"
#include "support/when_shown.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

#include <map>
#include <vector>

namespace quorlin {
namespace {

FilterOptions make_filters(const QString& rules, bool use_gitignore = false,
                           bool compare_hidden = false) {
    FilterOptions options;
    options.rules = rules;
    options.use_gitignore = use_gitignore;
    options.compare_hidden = compare_hidden;
    return options;
}

void expect_same(const FilterOptions& actual, const FilterOptions& expected) {
    EXPECT_EQ(actual.rules, expected.rules);
    EXPECT_EQ(actual.use_gitignore, expected.use_gitignore);
    EXPECT_EQ(actual.compare_hidden, expected.compare_hidden);
}

class MainWindowFilters : public testing::MainWindowFixture {
protected:
    // Makes the window again over the same store, as a new session would.
    void restart() {
        main_window_.reset();
        recent_.reset();
        main_window();
    }

    void seed_filters(const FilterOptions& options) {
        ASSERT_TRUE(FilterSettings(ini_file()).save(options));
    }

    // Opens the Filters dialog from the menu and runs answer on it while it is open.
    void edit_filters(std::function<void(FiltersDialog&)> answer) {
        testing::when_shown<FiltersDialog>(std::move(answer));
        find<QAction>("filters_action")->trigger();
    }

    // Sets the dialog's controls and presses OK.
    static std::function<void(FiltersDialog&)> ok_with(const FilterOptions& options) {
        return [options](FiltersDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("rules_box"))
                ->setPlainText(options.rules);
            dialog.findChild<QCheckBox*>(QStringLiteral("gitignore_box"))
                ->setChecked(options.use_gitignore);
            dialog.findChild<QCheckBox*>(QStringLiteral("hidden_box"))
                ->setChecked(options.compare_hidden);
            dialog.findChild<QPushButton*>(QStringLiteral("ok_button"))->click();
        };
    }

    QLabel* indicator() { return find<QLabel>("filters_label"); }
};

TEST_F(MainWindowFilters, OkPutsTheFiltersInForceAndStoresThemAndCancelKeepsThem) {
    MainWindow& window = main_window();
    expect_same(window.filters(), FilterOptions{});

    const FilterOptions chosen = make_filters(QStringLiteral("node_modules/\n*.o\n!keep.o"), true);
    edit_filters(ok_with(chosen));
    expect_same(window.filters(), chosen);
    expect_same(window.run_context().filters, chosen);
    expect_same(FilterSettings(ini_file()).load(), chosen);
    EXPECT_TRUE(ui_.boxes().empty());
    const QByteArray stored = [&] {
        QFile file(ini_file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The dialog opens on what is in force; Cancel, Esc and the close box change nothing, in the
    // window or in the store.
    const std::vector<std::function<void(FiltersDialog&)>> refusals = {
        [](FiltersDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("rules_box"))
                ->setPlainText(QStringLiteral("other"));
            dialog.findChild<QPushButton*>(QStringLiteral("cancel_button"))->click();
        },
        [](FiltersDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("hidden_box"))->setChecked(true);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        },
        [](FiltersDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("gitignore_box"))->setChecked(false);
            dialog.close();
        },
    };
    for (const auto& refuse : refusals) {
        std::optional<FilterOptions> shown;
        edit_filters([&](FiltersDialog& dialog) {
            shown = dialog.options();
            refuse(dialog);
        });
        ASSERT_TRUE(shown.has_value());
        expect_same(*shown, chosen);
        expect_same(window.filters(), chosen);
        QFile file(ini_file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
    }

    // The next session starts with them in force.
    restart();
    expect_same(main_window().filters(), chosen);
    expect_same(main_window().run_context().filters, chosen);
    EXPECT_FALSE(indicator()->isHidden());
    // And an OK that takes them all away leaves none in force, also in the next session.
    edit_filters(ok_with(FilterOptions{}));
    restart();
    expect_same(main_window().filters(), FilterOptions{});
    EXPECT_TRUE(indicator()->isHidden());
}

TEST_F(MainWindowFilters, TheMenuItemAndItsShortcutOpenTheDialogFromAnyBox) {
    show_form();
    // The item's access key is its own in the File menu.
    QStringList keys;
    for (const QAction* action : find<QMenu>("file_menu")->actions()) {
        if (!action->isSeparator()) {
            keys << QKeySequence::mnemonic(action->text()).toString();
        }
    }
    QStringList unique = keys;
    unique.removeDuplicates();
    EXPECT_EQ(unique, keys);
    EXPECT_TRUE(keys.contains(QStringLiteral("Alt+F")));

    // Ctrl+F from a folder box and from the log box, where the box would take it otherwise.
    for (const char* box : {"left_folder_box", "log_box"}) {
        SCOPED_TRACE(box);
        main_window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window()));
        find<QWidget>(box)->setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        bool opened = false;
        testing::when_shown<FiltersDialog>([&](FiltersDialog& dialog) {
            opened = true;
            dialog.reject();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(testing::wait_until([&] { return opened; }));
    }
    // The dialog holds whoever waits for the window, as every modal window does.
    const auto holds = ui_.holds();
    edit_filters([](FiltersDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(ui_.holds(), holds + 1);
}

TEST_F(MainWindowFilters, AStoreThatCannotBeWrittenCostsOnlyTheSaving) {
    // A folder stands where the store's file would be.
    ASSERT_TRUE(QDir().mkpath(ini_file()));
    MainWindow& window = main_window();
    const FilterOptions chosen = make_filters(QStringLiteral("*.tmp"));
    edit_filters(ok_with(chosen));

    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text, QStringLiteral("The filters could not be saved in ") +
                                       ini_file() +
                                       QStringLiteral("; they apply until Quorlin closes."));
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(ui_.boxes()[0].icon, MessageIcon::Error);
    // In force all the same for this session.
    expect_same(window.filters(), chosen);
    expect_same(window.run_context().filters, chosen);
    EXPECT_FALSE(indicator()->isHidden());
    EXPECT_TRUE(QFileInfo(ini_file()).isDir());
}

TEST_F(MainWindowFilters, TheIndicatorShowsWhatIsInForceWithTheRulesInItsTooltip) {
    QStringList many;
    for (int i = 1; i <= 22; ++i) {
        many << QStringLiteral("rule%1").arg(i);
    }
    struct Case {
        const char* name;
        FilterOptions filters;
        QString tooltip;  // "" for no indicator
    };
    const Case cases[] = {
        {"no filters", make_filters(QString()), QString()},
        {"rules that hold no rule", make_filters(QStringLiteral("# a note\n\n   \n")), QString()},
        {"rules, as typed, without the blank lines at their end",
         make_filters(QStringLiteral("build/\n\n# objects\n*.o\n\n")),
         QStringLiteral("Your rules:\nbuild/\n\n# objects\n*.o")},
        {"the trees' .gitignore files alone", make_filters(QString(), true),
         QStringLiteral("The .gitignore files of both trees are used.")},
        {"hidden files alone", make_filters(QStringLiteral("#"), false, true),
         QStringLiteral("Your rules:\n#\nHidden files are compared too.")},
        {"all three", make_filters(QStringLiteral("*.o"), true, true),
         QStringLiteral("Your rules:\n*.o\nThe .gitignore files of both trees are used.\n"
                        "Hidden files are compared too.")},
        {"markup and a tab shown as they are", make_filters(QStringLiteral("<b>x</b>\na\tb")),
         QStringLiteral("Your rules:\n<b>x</b>\na\u2409b")},
        {"a long list, cut short", make_filters(many.join(u'\n')),
         QStringLiteral("Your rules:\n") + many.mid(0, 20).join(u'\n') +
             QStringLiteral("\n... and 2 more lines")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit_filters(ok_with(c.filters));
        QLabel* label = indicator();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isHidden(), c.tooltip.isEmpty());
        EXPECT_EQ(label->toolTip(), c.tooltip);
        if (!c.tooltip.isEmpty()) {
            EXPECT_EQ(label->text(), QStringLiteral("Filters on"));
            // Shown as plain text, whatever the rules hold.
            EXPECT_FALSE(Qt::mightBeRichText(label->toolTip()));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Filters in force"));
            EXPECT_EQ(accessible->text(QAccessible::Description), c.tooltip);
        }
    }
    // A window started over a store with filters in force shows them at once.
    restart();
    EXPECT_FALSE(indicator()->isHidden());
    EXPECT_EQ(indicator()->toolTip(), QStringLiteral("Your rules:\n") +
                                          many.mid(0, 20).join(u'\n') +
                                          QStringLiteral("\n... and 2 more lines"));
}

// A widget's place among the window's widgets, the same in two windows built alike: the names, or
// kinds, of the widgets from the window down, and the widget's place among its siblings.
QString widget_path(const QWidget* widget, const QWidget* window) {
    QString path;
    for (const QWidget* w = widget; w != window && w != nullptr; w = w->parentWidget()) {
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        const qsizetype index = w->parent() != nullptr ? w->parent()->children().indexOf(w) : 0;
        path.prepend(QStringLiteral("/%1#%2").arg(name).arg(index));
    }
    return path;
}

// Where every widget of the window stands, in the window's coordinates.
std::map<const QWidget*, QRect> geometries(QWidget& window, const QWidget* left_out) {
    std::map<const QWidget*, QRect> places;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget != left_out && !widget->isWindow() && !left_out->isAncestorOf(widget)) {
            places[widget] = QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        }
    }
    return places;
}

TEST_F(MainWindowFilters, NoControlMovesOrChangesSizeWhileFiltersAreInForce) {
    show_form();
    MainWindow& window = main_window();
    QLabel* label = indicator();
    auto* status_frame = find<QGroupBox>("status_frame");
    auto* status_label = find<QLabel>("status_label");
    // The longest status line: a content comparison of a file of a terabyte.
    window.set_status(QStringLiteral("Checking 1099511627776/1099511627776 b..."));

    const QSize start = window.size();
    for (const QSize size : {start, QSize(1400, 900), QSize(700, 420)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        edit_filters(ok_with(FilterOptions{}));
        ASSERT_TRUE(testing::wait_until([&] { return window.size() == size; }));
        QCoreApplication::processEvents();
        const auto without = geometries(window, label);
        ASSERT_GT(without.size(), 20u);
        EXPECT_FALSE(label->isVisible());

        edit_filters(ok_with(make_filters(QStringLiteral("build/"), true, true)));
        QCoreApplication::processEvents();
        const auto with = geometries(window, label);
        EXPECT_EQ(with.size(), without.size());
        for (const auto& [widget, place] : without) {
            const auto found = with.find(widget);
            ASSERT_NE(found, with.end());
            EXPECT_EQ(found->second, place) << widget->objectName().toStdString() << " in "
                                            << widget->parentWidget()->objectName().toStdString();
        }
        // The indicator shows its whole text inside the "Status" frame, clear of the status line.
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->parentWidget(), status_frame);
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_TRUE(status_frame->rect().contains(label->geometry()));
        EXPECT_FALSE(label->geometry().intersects(status_label->geometry()));
    }

    // A window that starts with filters in force lays its controls out as one without.
    std::map<QString, QRect> by_path;
    for (const auto& [widget, place] : geometries(window, label)) {
        by_path[widget_path(widget, &window)] = place;
    }
    const QSize last = window.size();
    const QString status = status_label->text();
    seed_filters(make_filters(QStringLiteral("*.o")));
    restart();
    show_form();
    main_window().set_status(status);
    main_window().resize(last);
    ASSERT_TRUE(testing::wait_until([&] { return main_window().size() == last; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(indicator()->isVisible());
    const auto restarted = geometries(main_window(), indicator());
    EXPECT_EQ(restarted.size(), by_path.size());
    for (const auto& [widget, place] : restarted) {
        const QString path = widget_path(widget, &main_window());
        const auto found = by_path.find(path);
        ASSERT_NE(found, by_path.end()) << path.toStdString();
        EXPECT_EQ(place, found->second) << path.toStdString();
    }
}

TEST_F(MainWindowFilters, StartHandsTheRunTheFiltersInForceAndARunKeepsItsOwn) {
    const FilterOptions stored = make_filters(QStringLiteral("a/\n!a/keep"), false, true);
    seed_filters(stored);
    MainWindow& window = main_window();
    const FilterOptions changed = make_filters(QStringLiteral("b/"), true, false);

    std::vector<FilterOptions> seen;
    window.set_run_command([&](RunContext& ctx) {
        seen.push_back(ctx.filters);
        if (seen.size() == 1) {
            // An OK in the dialog while the run goes on: the run keeps what it started with.
            edit_filters(ok_with(changed));
            seen.push_back(ctx.filters);
        }
    });
    find<QPushButton>("start_button")->click();
    ASSERT_EQ(seen.size(), 2u);
    expect_same(seen[0], stored);
    expect_same(seen[1], stored);
    expect_same(window.filters(), changed);
    // The next Start takes the new ones.
    find<QPushButton>("start_button")->click();
    ASSERT_EQ(seen.size(), 3u);
    expect_same(seen[2], changed);
}

}  // namespace
}  // namespace quorlin
