/*
 * Builds plugin widgets for Qt lazily. Each New* call returns a handle that only stores the
 * request, and the handle's build() makes the QWidget the first time widget() is asked for it,
 * from work queued on the UI thread. Content that plugins change from other threads (label text,
 * diagram config, window close callback) sits in a shared state object guarded by a mutex, and
 * visible changes are queued through runOnUi. A queued lambda holds that state rather than the
 * handle, and does nothing once the Qt object is gone. What the user typed, chose or set lives in
 * state that outlives one built widget.
 */
#include "plugin_ui/qt_plugin_ui.h"

#include "plugin/neck_diagram_config.h"
#include "view/neck_diagram_widget.h"

#include "plugin/slider_spec.h"
#include "plugin_ui/fixed_width_layout.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace corvanta::plugin_ui {

using plugin::Action;
using plugin::WidgetKind;
using plugin::WidgetPtr;

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Label text set from any thread: the latest text is kept for a label not built yet.
struct LabelState
{
    // Guards text.
    std::mutex mu;
    // The latest text the plugin asked for. build() reads it, so a label built after several
    // SetLabelText calls shows the last one.
    std::string text;
    // UI thread only.
    QPointer<QLabel> label;
};

class LabelHandle final : public QtWidgetHandle
{
public:
    LabelHandle(bool mono, const std::string& text)
        : QtWidgetHandle(mono ? WidgetKind::MonoLabel : WidgetKind::Label), mono_(mono)
    {
        // No lock is needed because no other thread can reach the handle while it is being
        // constructed.
        state_->text = text;
    }

    // The text is stored first and the queued call uses its own copy. If the label is not built
    // yet, the queued call does nothing and build() later picks up the stored text.
    void setText(const core::RunOnUiThread& runOnUi, const std::string& text)
    {
        {
            std::lock_guard lock(state_->mu);
            state_->text = text;
        }
        runOnUi([state = state_, text] {
            if (state->label) {
                state->label->setText(qs(text));
                state->label->update();
            }
        });
    }

protected:
    QWidget* build() override
    {
        std::string text;
        {
            std::lock_guard lock(state_->mu);
            text = state_->text;
        }
        auto* label = new QLabel(qs(text));
        // Plugin text is shown as written, never read as markup.
        label->setTextFormat(Qt::PlainText);
        if (mono_)
            label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Recorded so that queued setText calls can reach this label. QPointer reads null once Qt
        // deletes the label, for example after a window swaps its content.
        state_->label = label;
        return label;
    }

private:
    const bool mono_;
    const std::shared_ptr<LabelState> state_ = std::make_shared<LabelState>();
};

// The diagram's configuration, kept for a rebuild. `mu` guards `config`; `widget` is touched on
// the UI thread only.
struct NeckState
{
    std::mutex mu;
    plugin::NeckDiagramConfig config;
    QPointer<view::NeckDiagramWidget> widget;
};

class NeckDiagramHandle final : public QtWidgetHandle
{
public:
    explicit NeckDiagramHandle(plugin::NeckDiagramConfig config)
        : QtWidgetHandle(WidgetKind::NeckDiagram)
    {
        state_->config = std::move(config);
    }

    void setConfig(const core::RunOnUiThread& runOnUi, plugin::NeckDiagramConfig config)
    {
        {
            std::lock_guard lock(state_->mu);
            // Copied, not moved, because the queued widget update below still needs the config.
            state_->config = config;
        }
        // The lambda is mutable so that its copy of the config can be moved into SetConfig.
        runOnUi([state = state_, config = std::move(config)]() mutable {
            if (state->widget)
                state->widget->SetConfig(std::move(config));
        });
    }

protected:
    QWidget* build() override
    {
        plugin::NeckDiagramConfig config;
        {
            std::lock_guard lock(state_->mu);
            config = state_->config;
        }
        auto* widget = new view::NeckDiagramWidget(std::move(config));
        state_->widget = widget;
        return widget;
    }

private:
    const std::shared_ptr<NeckState> state_ = std::make_shared<NeckState>();
};

class ButtonHandle final : public QtWidgetHandle
{
public:
    ButtonHandle(std::string label, Action action)
        : QtWidgetHandle(WidgetKind::Button), label_(std::move(label)), action_(std::move(action))
    {
    }

protected:
    QWidget* build() override
    {
        // A single '&' would mark a shortcut letter and vanish from the label.
        auto* button = new QPushButton(qs(label_).replace('&', QStringLiteral("&&")));
        // The action is copied into the slot, so clicks work without the handle. The button is the
        // context object, so the connection ends when the button is deleted.
        QObject::connect(button, &QPushButton::clicked, button, [action = action_] {
            if (action)
                action();
        });
        return button;
    }

private:
    const std::string label_;
    const Action action_;
};

// What the user typed, chose or set, kept across a rebuild of the widget. UI thread only.
struct EntryState
{
    QString text;
};

class EntryHandle final : public QtWidgetHandle
{
public:
    EntryHandle(std::string placeholder, plugin::TextCallback onChange)
        : QtWidgetHandle(WidgetKind::Entry), placeholder_(std::move(placeholder)),
          onChange_(std::move(onChange))
    {
    }

protected:
    QWidget* build() override
    {
        auto* entry = new QLineEdit;
        entry->setPlaceholderText(qs(placeholder_));
        // Restores text typed into an earlier build of this entry. setText runs before connect, so
        // onChange does not hear this restore.
        entry->setText(state_->text);
        QObject::connect(entry, &QLineEdit::textChanged, entry,
                         [state = state_, onChange = onChange_](const QString& text) {
                             state->text = text;
                             if (onChange)
                                 onChange(text.toStdString());
                         });
        return entry;
    }

private:
    const std::string placeholder_;
    const plugin::TextCallback onChange_;
    const std::shared_ptr<EntryState> state_ = std::make_shared<EntryState>();
};

class BoxHandle final : public QtWidgetHandle
{
public:
    BoxHandle(bool vertical, std::vector<WidgetPtr> children)
        : QtWidgetHandle(vertical ? WidgetKind::VBox : WidgetKind::HBox),
          children_(std::move(children))
    {
    }

protected:
    QWidget* build() override
    {
        auto* box = new QWidget;
        // The cast gives both branches of the conditional a common type.
        QBoxLayout* layout = kind() == WidgetKind::VBox ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                        : new QHBoxLayout;
        // The style's standard spacing between children, no frame around them.
        layout->setContentsMargins(0, 0, 0, 0);
        box->setLayout(layout);
        // Children that are not handles from this implementation are skipped. Each child's
        // widget() builds it on first use, and addWidget places it inside this box.
        for (const auto& child : children_)
            if (auto* handle = dynamic_cast<QtWidgetHandle*>(child.get()))
                layout->addWidget(handle->widget());
        return box;
    }

private:
    WidgetKind kind() const { return Kind(); }
    const std::vector<WidgetPtr> children_;
};

struct SelectState
{
    // -1 means nothing is chosen, which QComboBox shows as the placeholder.
    int index = -1;
};

class SelectHandle final : public QtWidgetHandle
{
public:
    SelectHandle(std::vector<std::string> options, plugin::TextCallback onChange)
        : QtWidgetHandle(WidgetKind::Select), options_(std::move(options)),
          onChange_(std::move(onChange))
    {
        // The first option is chosen up front when there is one. The index then follows the user's
        // picks from one build to the next.
        state_->index = options_.empty() ? -1 : 0;
    }

protected:
    QWidget* build() override
    {
        auto* select = new QComboBox;
        select->setPlaceholderText(QStringLiteral("(Select one)"));
        for (const auto& option : options_)
            select->addItem(qs(option));
        // Set before connecting, so restoring the index on a build is not reported.
        select->setCurrentIndex(state_->index);
        QObject::connect(select, &QComboBox::currentIndexChanged, select,
                         [state = state_, options = options_, onChange = onChange_](int index) {
                             state->index = index;
                             // A cleared index (-1) updates the state but calls nothing. options
                             // is the lambda's own copy.
                             if (onChange && index >= 0 && index < static_cast<int>(options.size()))
                                 onChange(options[static_cast<std::size_t>(index)]);
                         });
        return select;
    }

private:
    const std::vector<std::string> options_;
    const plugin::TextCallback onChange_;
    const std::shared_ptr<SelectState> state_ = std::make_shared<SelectState>();
};

struct SliderState
{
    double value = 0;
};

class SliderHandle final : public QtWidgetHandle
{
public:
    SliderHandle(const plugin::SliderSpec& spec, plugin::NumberCallback onChange)
        : QtWidgetHandle(WidgetKind::Slider), spec_(spec), onChange_(std::move(onChange))
    {
        // Starts at the settled spec value, then tracks the value last reported to the plugin.
        state_->value = spec.value;
    }

protected:
    QWidget* build() override
    {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("pluginSlider"));
        const SliderPositions positions(spec_);
        slider->setRange(0, positions.count());
        slider->setSingleStep(1);
        // Placed before the connection exists, so putting the slider at its stored value reaches
        // no callback.
        slider->setValue(positions.position(state_->value));
        QObject::connect(slider, &QSlider::valueChanged, slider,
                         [state = state_, positions, onChange = onChange_](int position) {
                             const double value = positions.value(position);
                             // In the approximate mapping, neighbouring positions can snap to the
                             // same value; that value is reported once only.
                             if (value == state->value)
                                 return;
                             state->value = value;
                             if (onChange)
                                 onChange(value);
                         });
        auto* container = new QWidget;
        // Five times the slider's own minimum width. This becomes the container's minimum width,
        // so the slider keeps its length in a narrow box.
        auto* layout =
            new FixedWidthLayout(5.0f * static_cast<float>(slider->minimumSizeHint().width()));
        container->setLayout(layout);
        layout->addWidget(slider);
        return container;
    }

private:
    const plugin::SliderSpec spec_;
    const plugin::NumberCallback onChange_;
    const std::shared_ptr<SliderState> state_ = std::make_shared<SliderState>();
};

// The window behind a plugin's handle; `closed` is read when the user closes it.
struct WindowState
{
    // Guards onClosed: plugins set it from any thread.
    std::mutex mu;
    Action onClosed;
    // UI thread only.
    QPointer<PluginWindowWidget> window;
};

class QtPluginWindow final : public plugin::PluginWindow
{
public:
    // The Qt window is created by a queued call. Since queued work runs in call order, the calls
    // queued later by this handle find it there.
    QtPluginWindow(core::RunOnUiThread runOnUi, const std::string& title)
        : runOnUi_(std::move(runOnUi))
    {
        runOnUi_([state = state_, title] {
            // Only a weak reference is kept: once every holder of the state has let it go, a user
            // close finds nothing and runs no callback.
            std::weak_ptr<WindowState> weak = state;
            state->window = new PluginWindowWidget([weak] {
                auto s = weak.lock();
                if (!s)
                    return;
                // Copied out and run after unlocking, so the callback may call SetOnClosed itself
                // without deadlocking on the mutex.
                Action onClosed;
                {
                    std::lock_guard lock(s->mu);
                    onClosed = s->onClosed;
                }
                if (onClosed)
                    onClosed();
            });
            state->window->setWindowTitle(qs(title));
        });
    }

    void Close() override
    {
        // The window is deleted for good. The QPointer then reads null, so later queued calls on
        // this handle do nothing.
        runOnUi_([state = state_] {
            if (state->window)
                state->window->closeForGood();
        });
    }
    void Hide() override
    {
        runOnUi_([state = state_] {
            if (state->window)
                state->window->hide();
        });
    }
    void SetContent(WidgetPtr widget) override
    {
        runOnUi_([state = state_, widget = std::move(widget)] {
            if (!state->window)
                return;
            // A handle built elsewhere, or a null widget, passes nullptr and so only removes the
            // current content.
            auto* handle = dynamic_cast<QtWidgetHandle*>(widget.get());
            state->window->setContent(handle != nullptr ? handle->widget() : nullptr);
        });
    }
    void SetOnClosed(Action onClosed) override
    {
        std::lock_guard lock(state_->mu);
        state_->onClosed = std::move(onClosed);
    }
    void Show() override
    {
        runOnUi_([state = state_] {
            if (state->window) {
                state->window->show();
                // raise brings an already visible window to the front.
                state->window->raise();
            }
        });
    }

private:
    core::RunOnUiThread runOnUi_;
    const std::shared_ptr<WindowState> state_ = std::make_shared<WindowState>();
};

} // namespace

QWidget* QtWidgetHandle::widget()
{
    // build() runs only while widget_ holds nothing; otherwise the stored widget is returned.
    if (!widget_)
        widget_ = build();
    return widget_;
}

PluginWindowWidget::PluginWindowWidget(std::function<void()> onUserClose)
    : onUserClose_(std::move(onUserClose))
{
    setLayout(new QVBoxLayout);
}

void PluginWindowWidget::setContent(QWidget* content)
{
    // Setting the same content again must not remove and delete it.
    if (content_ == content)
        return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // Deletion is deferred to the event loop. QPointers in handle state read null after that.
        content_->deleteLater();
    }
    content_ = content;
    if (content != nullptr) {
        layout()->addWidget(content);
        content->show();
    }
}

void PluginWindowWidget::closeForGood()
{
    // From here on, close events are accepted instead of being handled as a user close.
    closing_ = true;
    hide();
    deleteLater();
}

void PluginWindowWidget::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    // A user close keeps the window for the next Show.
    event->ignore();
    // Hidden before the callback runs, so the plugin's onClosed sees the window already off
    // screen.
    hide();
    if (onUserClose_)
        onUserClose_();
}

QtPluginUi::QtPluginUi(core::RunOnUiThread runOnUi) : runOnUi_(std::move(runOnUi)) {}

plugin::WindowPtr QtPluginUi::OpenWindow(const std::string& title)
{
    return std::make_shared<QtPluginWindow>(runOnUi_, title);
}

WidgetPtr QtPluginUi::NewButton(const std::string& label, Action action)
{
    return std::make_shared<ButtonHandle>(label, std::move(action));
}

WidgetPtr QtPluginUi::NewLabel(const std::string& text)
{
    return std::make_shared<LabelHandle>(false, text);
}

WidgetPtr QtPluginUi::NewMonoLabel(const std::string& text)
{
    return std::make_shared<LabelHandle>(true, text);
}

WidgetPtr QtPluginUi::NewEntry(const std::string& placeholder, plugin::TextCallback onChange)
{
    return std::make_shared<EntryHandle>(placeholder, std::move(onChange));
}

WidgetPtr QtPluginUi::NewVBox(std::vector<WidgetPtr> children)
{
    return std::make_shared<BoxHandle>(true, std::move(children));
}

WidgetPtr QtPluginUi::NewHBox(std::vector<WidgetPtr> children)
{
    return std::make_shared<BoxHandle>(false, std::move(children));
}

WidgetPtr QtPluginUi::NewSelect(std::vector<std::string> options, plugin::TextCallback onChange)
{
    return std::make_shared<SelectHandle>(std::move(options), std::move(onChange));
}

WidgetPtr QtPluginUi::NewSlider(const plugin::SliderSpec& spec, plugin::NumberCallback onChange)
{
    return std::make_shared<SliderHandle>(spec, std::move(onChange));
}

void QtPluginUi::SetLabelText(const WidgetPtr& label, const std::string& text)
{
    // Widgets that are not labels built here are ignored without an error.
    if (auto* handle = dynamic_cast<LabelHandle*>(label.get()))
        handle->setText(runOnUi_, text);
}

core::Result<WidgetPtr> QtPluginUi::NewNeckDiagram(const std::string& config)
{
    auto parsed = plugin::ParseNeckDiagramConfig(config);
    if (!parsed)
        return parsed.error();
    // Held as WidgetPtr so that the return converts to the Result's value type in one step.
    WidgetPtr handle = std::make_shared<NeckDiagramHandle>(std::move(*parsed));
    return handle;
}

core::Status QtPluginUi::UpdateNeckDiagram(const WidgetPtr& diagram, const std::string& config)
{
    auto* handle = dynamic_cast<NeckDiagramHandle*>(diagram.get());
    if (handle == nullptr)
        return core::Error("update_neck_diagram: widget is not a neck diagram");
    // Parse errors come back unchanged and leave the diagram as it was.
    auto parsed = plugin::ParseNeckDiagramConfig(config);
    if (!parsed)
        return parsed.error();
    handle->setConfig(runOnUi_, std::move(*parsed));
    return {};
}

SliderPositions::SliderPositions(const plugin::SliderSpec& spec) : spec_(spec)
{
    // Caps the slider's integer range. Above the cap, positions are spread evenly over the bounds
    // and then snapped.
    constexpr double kMaxPositions = 1'000'000;
    // lo and hi are the first and last multiples of the step inside the bounds, with 1e-9
    // absorbing division error. Example: bounds 0.5..2.5 with step 0.5 give lo 1 and hi 5, so
    // first_ is 1 and positions 0..4 stand for 0.5, 1.0, ... 2.5.
    const double lo = std::ceil(spec.min / spec.step - 1e-9);
    const double hi = std::floor(spec.max / spec.step + 1e-9);
    // Also true when lo or hi is NaN. Example: bounds 0.2..0.8 with step 1 give lo 1 and hi 0, so
    // every position reads back spec.value.
    if (!(hi >= lo)) {
        noMultiple_ = true;
    } else if (hi - lo <= kMaxPositions) {
        first_ = lo;
        count_ = static_cast<int>(hi - lo);
    } else {
        exact_ = false;
        // Example: bounds 0..10,000,000 with step 1 exceed the cap, so position p maps to about
        // 10·p before snapping.
        count_ = static_cast<int>(kMaxPositions);
    }
}

double SliderPositions::value(int position) const
{
    if (noMultiple_)
        return spec_.value;
    if (exact_)
        return std::clamp((first_ + position) * spec_.step, spec_.min, spec_.max);
    return plugin::snapSliderValue(spec_, spec_.min + (spec_.max - spec_.min) * position / count_);
}

int SliderPositions::position(double value) const
{
    if (noMultiple_ || count_ == 0)
        return 0;
    // The inverse of value(). Example: with step 0.5 and first_ 1, a value of 1.7 gives p = 2.4,
    // which rounds to position 2 (value 1.5).
    const double p = exact_ ? value / spec_.step - first_
                            : (value - spec_.min) / (spec_.max - spec_.min) * count_;
    // Clamped so that values outside the bounds still land on an end of the slider.
    return static_cast<int>(std::clamp<double>(std::llround(p), 0, count_));
}

} // namespace corvanta::plugin_ui
