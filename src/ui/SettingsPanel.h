#pragma once
// The selected scene's settings: only the fields the scene uses, each written to its stored key
// on every edit, with the hints that explain why "Play" is disabled. Rebuilt when the scene
// changes or the stored settings are reset; otherwise it only refreshes texts and hints.

#include <QWidget>

class QVBoxLayout;

namespace jubrix {

class GalleryModel;

class SettingsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPanel(GalleryModel& model, QWidget* parent = nullptr);

    void rebuild();

private:
    void refresh();
    void addCaptions();
    void addAmount();
    void addNumber();
    void addTiming();
    QWidget* scaleSlider(const QString& title, double value, double maximum,
                         std::function<void(double)> write, const QString& objectName);

    GalleryModel& model;
    QVBoxLayout* column;
    QWidget* content = nullptr;
    std::vector<std::function<void()>> refreshers;
};

} // namespace jubrix
