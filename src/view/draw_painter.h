#pragma once

#include "view/draw_list.h"
#include "view/tab_staff_renderer.h"

#include <span>
#include <vector>

class QPainter;

namespace corvanta::view {

// Draws objects with QPainter, in order, skipping those that cannot touch `exposed`.
// Monospace texts use the system's fixed-width family, others the application font.
void paintDrawList(QPainter& painter, std::span<const DrawItem> items, const Bounds& exposed);

// The same for a segmented list; whole segments outside `exposed` are skipped at once.
void paintSegments(QPainter& painter, const std::vector<DrawSegment>& segments,
                   const Bounds& exposed);

} // namespace corvanta::view
