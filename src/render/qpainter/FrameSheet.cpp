/*
 * Lays labelled frames out as a contact sheet under a title line, and sets a rendered frame over
 * the gallery's gradient backdrop. compose sizes every cell by the first frame's image and fills
 * the rows left to right, painting a gradient behind each cell, then the frame, then a translucent
 * label tag. onGalleryBackdrop copies the frame first, because the gradient overwrites those
 * pixels before they are drawn back on top.
 */
#include "render/FrameSheet.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace jubrix::FrameSheet {

QImage compose(const QString& title, const std::vector<Frame>& frames, int columns) {
    if (frames.empty() || columns <= 0)
        return {};
    const QSize cell = frames.front().image.size();
    const int gap = 12, titleHeight = 44;
    // Fewer frames than columns narrows the sheet: 3 frames with columns 5 give 3 columns and (3 +
    // 2) / 3 = 1 row.
    const int cols = std::min(columns, int(frames.size()));
    const int rows = (int(frames.size()) + cols - 1) / cols;
    // Gaps sit between cells and at both edges, so two 100-pixel columns make 2 × 100 + 3 × 12 =
    // 236 pixels.
    QImage sheet(cols * cell.width() + (cols + 1) * gap,
                 titleHeight + rows * cell.height() + (rows + 1) * gap,
                 QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull())
        return {};
    sheet.fill(QColor(18, 18, 22));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(235, 235, 240));
    p.drawText(QRect(gap, 0, sheet.width() - 2 * gap, titleHeight), Qt::AlignVCenter, title);
    font.setPixelSize(18);
    font.setBold(false);
    p.setFont(font);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int c = int(i) % cols, r = int(i) / cols;
        const QRect box(gap + c * (cell.width() + gap),
                        titleHeight + gap + r * (cell.height() + gap), cell.width(), cell.height());
        QLinearGradient backdrop(box.topLeft(), box.bottomLeft());
        backdrop.setColorAt(0, QColor(52, 58, 72));
        backdrop.setColorAt(1, QColor(22, 24, 32));
        p.fillRect(box, backdrop);
        p.drawImage(box.topLeft(), frames[i].image);
        const QRect tag(box.left() + 8, box.top() + 8, 120, 30);
        p.fillRect(tag, QColor(0, 0, 0, 150));
        p.drawText(tag, Qt::AlignCenter, frames[i].label);
    }
    p.end();
    return sheet;
}

void onGalleryBackdrop(QImage& frame) {
    if (frame.isNull())
        return;
    QImage art = frame.copy();
    QPainter p(&frame);
    // The gallery's preview colours (ink to slate), so a shared clip looks as it did there.
    QLinearGradient backdrop(QPointF(0, 0), QPointF(frame.width(), frame.height()));
    backdrop.setColorAt(0, QColor::fromRgbF(0.09f, 0.12f, 0.14f));
    backdrop.setColorAt(1, QColor::fromRgbF(0.19f, 0.26f, 0.33f));
    // Source replaces the pixels, alpha included, so no part of the old frame shows through the
    // gradient; SourceOver then blends the saved art over it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(frame.rect(), backdrop);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, art);
}

} // namespace jubrix::FrameSheet
