#pragma once

#include "plugin/neck_diagram_config.h"
#include "view/draw_list.h"
#include "view/neck_diagram.h"

#include <QWidget>

namespace corvanta::view {

// A fretboard segment of five frets drawn upright, with the dots, labels and muted strings of
// a plugin's configuration. Every resize, palette change and SetConfig rebuilds the drawing
// objects from the configuration; nothing else is kept.
//
// UI thread only: code on other threads hands SetConfig to the UI thread.
class NeckDiagramWidget : public QWidget
{
public:
    explicit NeckDiagramWidget(plugin::NeckDiagramConfig config, QWidget* parent = nullptr);
    NeckDiagramWidget(const NeckDiagramWidget&) = delete;
    NeckDiagramWidget& operator=(const NeckDiagramWidget&) = delete;

    // Replaces the whole configuration (a starting fret of 0 or less becomes 1) and redraws.
    void SetConfig(plugin::NeckDiagramConfig config);
    const plugin::NeckDiagramConfig& config() const { return config_; }

    // The objects drawn at the widget's current size, or at the minimum size before the
    // first layout.
    const DrawList& objects() const { return objects_; }
    // Foreground and primary colours taken from the widget's palette.
    NeckDiagramTheme theme() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    plugin::NeckDiagramConfig config_;
    DrawList objects_;
};

} // namespace corvanta::view
