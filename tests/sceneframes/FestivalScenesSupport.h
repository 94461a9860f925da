#pragma once
// What the festival, lantern and heart tests share: their scenes, a run of one, and how to look
// at the pixels a frame leaves.

#include "render/SceneLayout.h"
#include "scenes/PlaybackView.h"

#include <QImage>
#include <array>

namespace jubrix::festivaltest {

inline constexpr std::array<SceneID, 16> scenes = {
    SceneID::stockings,      SceneID::santaHats,       SceneID::jingleBells,
    SceneID::eidLanterns,    SceneID::eidMoon,         SceneID::eidStars,
    SceneID::hanami,         SceneID::dragon,          SceneID::silkGlobes,
    SceneID::palaceLanterns, SceneID::pleatedLanterns, SceneID::ivoryLanterns,
    SceneID::bubbleHearts,   SceneID::fallingHearts,   SceneID::cupidArrow,
    SceneID::petals};

// Festival scenes have no length: they play until stopped.
inline Playback runOf(SceneID scene, bool reduceMotion = false) {
    Playback p;
    p.scene = scene;
    p.start = QDateTime(QDate(2026, 12, 24), QTime(18, 0), Qt::UTC);
    p.reduceMotion = reduceMotion;
    return p;
}

inline QImage render(PlaybackView& view, const Playback& run, double t, QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    view.render(run.frameAt(t), img);
    return img;
}

// Whether any pixel of rows [from, to) is not clear.
inline bool inkInRows(const QImage& img, int from, int to) {
    for (int y = std::max(from, 0); y < std::min(to, img.height()); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

inline bool hasInk(const QImage& img) {
    return inkInRows(img, 0, img.height());
}

} // namespace jubrix::festivaltest
