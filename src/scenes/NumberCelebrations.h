#pragma once
// Birthdays and anniversaries told with a number: gold digits between foil words, the laurel
// emblem, and the party decorations of "Birthday glow" and "Birthday confetti".

#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "scenes/FestivalArt.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace jubrix {

struct ArtworkAsset;

struct NumberCelebrations : FestivalArt {
    // Extra advance between a left and a right digit, in digit heights.
    using DigitSpacing = double (*)(int left, int right);
    static double defaultSpacing(int, int) { return 0.028; }
    // The birthday digits' contour kerning: -(gap + 3) / 100.
    static double goldContourSpacing(int left, int right);

    static QString ordinalSuffix(int n);

    // The columns of `box` where a linear gradient from `from` to `to` lies strictly between its
    // ends (past them it pads with its end colours), grown by `margin` on every side and cut to
    // `box` grown by it. A glint whose ends are clear lights nothing outside it.
    static QRectF glintBand(QPointF from, QPointF to, const QRectF& box, double margin);

    void numberCelebration(Surface context, SceneID scene, int value,
                           const MilestoneCaption& caption, std::optional<double> playbackDuration,
                           bool reduceMotion) const;
    void foilGreeting(Surface context, int value, bool birthday,
                      const MilestoneCaption& caption) const;
    // `shadow` falls from the number as a whole (its glint moves, its shadow holds still).
    void metallicNumber(Surface context, int value, const QString& prefix, double height,
                        double maxWidth, DigitSpacing spacing = defaultSpacing,
                        const std::optional<Filter>& shadow = std::nullopt,
                        const std::optional<Affine>& restingAt = std::nullopt) const;
    // The emblem holds still for the whole run: it is drawn once into a still picture and copied.
    void anniversaryEmblem(Surface context, int value, const MilestoneCaption& caption) const;
    void floatingBirthdayRibbons(Surface context) const;
    void anniversaryHeartBalloons(Surface context) const;
    void birthdayDecorations(Surface context, bool blast) const;

private:
    struct EmblemLayout {
        QString name;
        double z = 0;  // the name line's lettering size
        double hn = 0; // the name line's fitted height
        double E = 0;  // the emblem's height
    };
    EmblemLayout emblemLayout(const MilestoneCaption& caption) const;
    void drawEmblem(Surface context, int value, const MilestoneCaption& caption) const;
    void drawGreeting(Surface context, int value, const ArtworkAsset* suffix, double ks, double A,
                      double H, double g, const QString& name, double z, double hn,
                      bool settled = false) const;
};

} // namespace jubrix
