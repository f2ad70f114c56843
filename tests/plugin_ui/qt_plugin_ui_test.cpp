/*
 * Tests the Qt toolkit behind the plugin UI interface: windows, labels, buttons, entries, boxes,
 * selects, sliders, neck diagrams and the fixed-width layout, plus host services driving it. Every
 * test shares one QApplication made on first use. The QtPluginUi is given a runner that hands work
 * to that application, so calls from worker threads are queued and take effect only when the test
 * thread calls settle to process events. Widgets are reached through built, which unwraps a handle
 * to its QWidget, or by searching the top-level windows by title.
 */
#include "core/event_bus.h"
#include "plugin/host_services.h"
#include "plugin/slider_spec.h"
#include "plugin_ui/fixed_width_layout.h"
#include "plugin_ui/qt_plugin_ui.h"
#include "view/neck_diagram_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <thread>

namespace corvanta::plugin_ui {
namespace {

using plugin::WidgetPtr;

// The one QApplication of the test program, made on first use and never destroyed.
QApplication& qtApp()
{
    // QApplication keeps references to argc and argv, so they are static to outlive it.
    static int argc = 1;
    static char name[] = "plugin_ui_tests";
    static char* argv[] = {name, nullptr};
    // Allocated once and never deleted, so every test in the program uses the same application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Work for the UI thread goes through the application object: at once on this thread, queued
// from any other until the test processes events.
core::RunOnUiThread uiRunner()
{
    QApplication* app = &qtApp();
    return [app](std::function<void()> work) {
        // AutoConnection calls the work directly on the application's thread and queues it from
        // any other.
        QMetaObject::invokeMethod(app, std::move(work), Qt::AutoConnection);
    };
}

// Delivers posted events, then flushes the deleteLater deletions that plain processEvents leaves,
// then delivers whatever those deletions posted.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Returns the first top-level plugin window with that title, or null when none exists.
PluginWindowWidget* windowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pw = dynamic_cast<PluginWindowWidget*>(w); pw && pw->windowTitle() == title)
            return pw;
    return nullptr;
}

QWidget* built(const WidgetPtr& w)
{
    // The reference dynamic_cast throws std::bad_cast if the handle was not made by the Qt
    // toolkit.
    return dynamic_cast<QtWidgetHandle&>(*w).widget();
}

struct PluginUiTest : ::testing::Test
{
    PluginUiTest() : ui(uiRunner()) {}
    // Settling on teardown destroys windows a test closed before the next test looks for titles.
    ~PluginUiTest() override { settle(); }
    QtPluginUi ui;
};

TEST_F(PluginUiTest, UserClosesHideTheWindowAndReportEveryTime)
{
    auto window = ui.OpenWindow("Tuner");
    int closed = 0;
    window->SetOnClosed([&] { ++closed; });
    auto* w = windowTitled("Tuner");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());

    for (int round = 1; round <= 2; ++round) {
        window->Show();
        EXPECT_TRUE(w->isVisible());
        // A user's close only hides the window and reports each time; after settling the same
        // widget still exists.
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(closed, round);
        settle();
        EXPECT_EQ(windowTitled("Tuner"), w);
    }

    // The host's close destroys it without a report.
    window->Show();
    // The host's Close destroys the window and does not run the closed callback.
    window->Close();
    settle();
    EXPECT_EQ(windowTitled("Tuner"), nullptr);
    EXPECT_EQ(closed, 2);
    // Later operations on the closed window do nothing.
    window->Show();
    window->SetContent(ui.NewLabel("late"));
    settle();
}

TEST_F(PluginUiTest, CallsFromAnotherThreadNeverWaitAndLandOnTheUiThreadInOrder)
{
    plugin::WindowPtr window;
    WidgetPtr label;
    // Nothing here may wait for the UI thread, which is busy joining the worker.
    std::thread worker([&] {
        window = ui.OpenWindow("From a timer");
        label = ui.NewLabel("first");
        // A worker thread builds and changes widgets; each call is queued for the UI thread
        // instead of waiting on it.
        auto box = ui.NewVBox({label, ui.NewButton("Go", [] {})});
        window->SetContent(box);
        ui.SetLabelText(label, "second");
        window->Show();
        ui.SetLabelText(label, "third");
    });
    worker.join();
    // Before settle nothing exists yet, which shows every call was queued.
    EXPECT_EQ(windowTitled("From a timer"), nullptr);
    settle();
    auto* w = windowTitled("From a timer");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    auto* shown = w->findChild<QLabel*>();
    ASSERT_NE(shown, nullptr);
    // The queued calls ran in order, so the last text wins, and the label lives on the UI thread.
    EXPECT_EQ(shown->text(), "third");
    EXPECT_EQ(shown->thread(), qtApp().thread());
    window->Close();
}

TEST_F(PluginUiTest, ClosedCallbacksSetOffTheUiThreadRunOnIt)
{
    auto window = ui.OpenWindow("Set from a worker");
    std::thread::id ranOn;
    std::thread worker([&] {
        window->SetOnClosed([&] { ranOn = std::this_thread::get_id(); });
        window->SetOnClosed([&] { ranOn = std::this_thread::get_id(); });
        window->Show();
    });
    worker.join();
    settle();
    auto* w = windowTitled("Set from a worker");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    w->close();
    // The callback set from the worker runs on the test thread, where the user's close happens.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    window->Close();
}

TEST_F(PluginUiTest, ReplacedContentIsDroppedAndCanBePlacedAgain)
{
    auto window = ui.OpenWindow("Swap");
    auto entry = ui.NewEntry("name", nullptr);
    auto label = ui.NewLabel("x");
    window->SetContent(entry);
    static_cast<QLineEdit*>(built(entry))->setText("typed");
    // Replacing the content takes the entry out of the window, but its handle keeps it, with its
    // text, for later use.
    window->SetContent(label);
    settle();
    auto* w = windowTitled("Swap");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<QLineEdit*>(), nullptr);
    // The entry comes back with what the user typed.
    window->SetContent(entry);
    auto* again = w->findChild<QLineEdit*>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "typed");
    window->Close();
}

TEST_F(PluginUiTest, ButtonsLabelsAndEntries)
{
    int taps = 0;
    auto* button = static_cast<QPushButton*>(built(ui.NewButton("Rock & roll", [&] { ++taps; })));
    // The ampersand is doubled so Qt shows it instead of taking it as a shortcut marker.
    EXPECT_EQ(button->text(), "Rock && roll");
    button->click();
    EXPECT_EQ(taps, 1);
    // Widgets never placed in a window are deleted here by the test.
    delete button;

    auto* label = static_cast<QLabel*>(built(ui.NewLabel("<b>not bold</b>")));
    // Markup in a label's text is shown as written, not rendered.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    delete label;
    auto* mono = static_cast<QLabel*>(built(ui.NewMonoLabel("E|--0--|")));
    EXPECT_TRUE(QFontInfo(mono->font()).fixedPitch());
    delete mono;

    std::vector<std::string> seen;
    auto* entry = static_cast<QLineEdit*>(
        built(ui.NewEntry("BPM", [&](const std::string& s) { seen.push_back(s); })));
    EXPECT_EQ(entry->placeholderText(), "BPM");
    EXPECT_TRUE(entry->text().isEmpty());
    entry->insert("12");
    entry->backspace();
    // The entry reports every edit, not just the final text: "12" after the insert, "1" after the
    // backspace.
    EXPECT_EQ(seen, (std::vector<std::string>{"12", "1"}));
    delete entry;
}

TEST_F(PluginUiTest, BoxesKeepOrderWithStandardSpacing)
{
    auto a = ui.NewLabel("a");
    auto b = ui.NewLabel("b");
    for (bool vertical : {true, false}) {
        // The same two label handles go into both boxes, one after the other, in opposite orders.
        auto box = vertical ? ui.NewVBox({a, b}) : ui.NewHBox({b, a});
        QWidget* w = built(box);
        auto* layout = qobject_cast<QBoxLayout*>(w->layout());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->direction(),
                  vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        ASSERT_EQ(layout->count(), 2);
        EXPECT_EQ(static_cast<QLabel*>(layout->itemAt(0)->widget())->text(), vertical ? "a" : "b");
        EXPECT_EQ(layout->spacing(),
                  w->style()->pixelMetric(vertical ? QStyle::PM_LayoutVerticalSpacing
                                                   : QStyle::PM_LayoutHorizontalSpacing));
        delete w;
    }
}

TEST_F(PluginUiTest, SelectShowsThePlaceholderOrTheFirstOptionAndReportsPicks)
{
    std::vector<std::string> seen;
    auto* empty = static_cast<QComboBox*>(
        built(ui.NewSelect({}, [&](const std::string& s) { seen.push_back(s); })));
    // With no options the select shows its placeholder and has no current index.
    EXPECT_EQ(empty->placeholderText(), "(Select one)");
    EXPECT_EQ(empty->currentIndex(), -1);
    delete empty;

    auto* select = static_cast<QComboBox*>(built(ui.NewSelect(
        {"Standard", "Drop D", "DADGAD"}, [&](const std::string& s) { seen.push_back(s); })));
    EXPECT_EQ(select->currentText(), "Standard");
    // The first option is shown at once without reporting it; only a later pick calls back.
    EXPECT_TRUE(seen.empty());
    select->setCurrentIndex(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"DADGAD"}));
    delete select;
}

TEST_F(PluginUiTest, SlidersSnapToTheirStepInAFixedWidthContainer)
{
    std::vector<double> seen;
    // From 0 to 1 in steps of 0.25 gives positions 0 to 4; the start value 0.6 is 2.4 steps, shown
    // at position 2.
    const auto spec = plugin::makeSliderSpec(0, 1, 0.25, 0.6);
    QWidget* container = built(ui.NewSlider(spec, [&](double v) { seen.push_back(v); }));
    auto* slider = container->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 4);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_TRUE(seen.empty());
    slider->setValue(3);
    slider->setValue(4);
    EXPECT_EQ(seen, (std::vector<double>{0.75, 1.0}));

    auto* layout = dynamic_cast<FixedWidthLayout*>(container->layout());
    ASSERT_NE(layout, nullptr);
    // The container is five times the slider's minimum width, and its own minimum width matches.
    EXPECT_EQ(layout->width(), 5.0f * static_cast<float>(slider->minimumSizeHint().width()));
    EXPECT_EQ(container->minimumSizeHint().width(), static_cast<int>(layout->width()));
    delete container;
}

TEST(SliderPositions, MapPositionsToSnappedValues)
{
    struct Case
    {
        plugin::SliderSpec spec;
        int count;
        std::vector<std::pair<int, double>> at;
    };
    // Position 0 is the first multiple of the step inside the range: 0.5 to 10 on a step of 2
    // starts at 2, giving 4 positions to 10. With no multiple of 1 between 0.2 and 0.8 there are
    // no positions, and position 0 reads the start value 0.5. A range of 1e9 on a step of 1 gets a
    // million positions, each 1000 apart.
    const std::vector<Case> cases = {
        {{0, 10, 1, 10}, 10, {{0, 0}, {10, 10}, {3, 3}}},
        {{0.5, 10, 2, 2}, 4, {{0, 2}, {4, 10}}},
        {{-1, 1, 0.5, 0}, 4, {{0, -1}, {2, 0}}},
        {{0.2, 0.8, 1, 0.5}, 0, {{0, 0.5}}},
        {{0, 1e9, 1, 5e8}, 1'000'000, {{0, 0}, {500'000, 5e8}, {1'000'000, 1e9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.max);
        const SliderPositions p(c.spec);
        EXPECT_EQ(p.count(), c.count);
        for (auto [position, value] : c.at) {
            EXPECT_DOUBLE_EQ(p.value(position), value);
            EXPECT_EQ(p.position(value), position);
        }
    }
}

TEST(FixedWidthLayout, PlacesChildrenAtTheLeftCentredVertically)
{
    qtApp();
    struct Case
    {
        QSize container;
        QRect child;
    };
    // A child whose minimum height is 20 in a layout 100 wide. A spacer takes any geometry
    // it is given, where a widget would refuse to go below its minimum.
    const std::vector<Case> cases = {
        {{300, 60}, {0, 20, 100, 20}},
        {{80, 60}, {0, 20, 80, 20}},
        {{300, 10}, {0, 0, 100, 10}},
    };
    // The child sits at the left, as wide as the layout or the container if narrower, at its
    // minimum height centred ((60 − 20) / 2 = 20), or squeezed to a shorter container.
    for (const auto& c : cases) {
        QWidget container;
        auto* layout = new FixedWidthLayout(100, &container);
        auto* child = new QSpacerItem(30, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
        layout->addItem(child);
        EXPECT_EQ(layout->minimumSize(), QSize(100, 20));
        layout->setGeometry(QRect(QPoint(0, 0), c.container));
        EXPECT_EQ(child->geometry(), c.child);
    }
    QWidget empty;
    // A fractional width of 42.5 reports a minimum width of 43 and, with no children, a height of
    // 0.
    EXPECT_EQ((new FixedWidthLayout(42.5f, &empty))->minimumSize(), QSize(43, 0));
}

TEST_F(PluginUiTest, NeckDiagramsParseTheirConfigurationAndUpdateOnTheUiThread)
{
    auto bad = ui.NewNeckDiagram("starting_fret = \"three\"");
    ASSERT_FALSE(bad.ok());
    // A bad config fails with an error that starts with the prefix.
    EXPECT_EQ(bad.error().text().rfind("neck_diagram: invalid config: ", 0), 0u)
        << bad.error().text();
    EXPECT_EQ(ui.UpdateNeckDiagram(ui.NewLabel("x"), "").error().text(),
              "update_neck_diagram: widget is not a neck diagram");

    auto made = ui.NewNeckDiagram("starting_fret = 0\n[[dot]]\nstring = 2\nfret = 1\n");
    ASSERT_TRUE(made.ok()) << made.error().text();
    auto* diagram = dynamic_cast<view::NeckDiagramWidget*>(built(*made));
    ASSERT_NE(diagram, nullptr);
    // A starting fret of 0 reads back as 1.
    EXPECT_EQ(diagram->config().StartingFret, 1);
    ASSERT_EQ(diagram->config().Dots.size(), 1u);

    ASSERT_FALSE(ui.UpdateNeckDiagram(*made, "muted = 3").ok()) << "a parse error changes nothing";
    // An update from another thread returns at once and is applied after settle; it replaces the
    // whole config, so the old dot goes.
    std::thread other(
        [&] { EXPECT_TRUE(ui.UpdateNeckDiagram(*made, "starting_fret = 5\nmuted = [6]").ok()); });
    other.join();
    settle();
    EXPECT_EQ(diagram->config().StartingFret, 5);
    EXPECT_TRUE(diagram->config().Dots.empty());
    EXPECT_EQ(diagram->config().Muted, std::vector<std::int64_t>{6});
}

// The host services over the Qt toolkit: the calls a plugin makes reach real widgets.
TEST_F(PluginUiTest, HostServicesDriveRealWidgets)
{
    core::EventBus bus;
    plugin::HostEnv env;
    env.bus = &bus;
    env.ui = &ui;
    plugin::HostServices api("Qt", "/p", env, {});

    std::vector<double> values;
    // Through the host services, a new slider reports its starting value at once.
    auto slider = api.NewSlider(10, 0, 0, 20, [&](double v) { values.push_back(v); });
    EXPECT_EQ(values, (std::vector<double>{10}));
    auto* qslider = built(slider)->findChild<QSlider*>();
    ASSERT_NE(qslider, nullptr);
    EXPECT_EQ(qslider->maximum(), 10);
    EXPECT_EQ(qslider->value(), 10);
    delete built(slider);

    int calls = 0;
    auto select = api.NewSelect({}, [&](const std::string&) { ++calls; });
    EXPECT_EQ(static_cast<QComboBox*>(built(select))->currentText(), "");
    EXPECT_EQ(calls, 0);
    delete built(select);

    auto window = api.OpenWindow("Closed at shutdown");
    window->Show();
    // Windows opened through the services are destroyed by closeWindows.
    api.closeWindows();
    settle();
    EXPECT_EQ(windowTitled("Closed at shutdown"), nullptr);
}

} // namespace
} // namespace corvanta::plugin_ui
