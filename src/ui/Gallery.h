#pragma once
// The gallery window: the sidebar of collections, the detail pane with the live preview, the
// scene's settings and the playback row, the footer, and the account sheet while the controller
// asks for it.

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace jubrix {

class AccountSettings;
class Desktop;
class GalleryModel;
class IsometricButton;
class ScenePreview;
class SettingsPanel;
class SidebarDisclosure;

// Fusion, a light palette and the fonts the gallery is designed for; the gallery stays light
// when the desktop is dark. Also points the icon lookup at a theme that has the symbols.
void applyAppearance();

class Gallery final : public QWidget {
    Q_OBJECT

public:
    Gallery(GalleryModel& model, const QVariantMap& info, QWidget* parent = nullptr);
    ~Gallery() override;

    GalleryModel& model() const { return model_; }
    ScenePreview* preview() const { return preview_; }
    SettingsPanel* settingsPanel() const { return panel; }
    IsometricButton* primaryButton() const { return primary; }
    IsometricButton* stopButton() const { return stop; }
    QLabel* statusLabel() const { return status; }
    // Why a run cannot be seen on the desktop (no compositor, no X server); empty hides it.
    void setOverlayNotice(const QString& text);
    QLabel* overlayNoticeLabel() const { return notice; }
    QLabel* lengthLabel() const { return length; }
    AccountSettings* accountSheet() const;
    // The detail pane scrolls because preview and settings do not fit together.
    bool scrolling() const { return scrolls; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildDetail();
    void rebuildFestivals();
    QWidget* collectionRow(const struct SceneCollection& collection);
    QWidget* sceneButton(int scene, const QString& dateLabel);
    void refreshHeader();
    void refreshPlaybackRow();
    void arrangeDetail();
    void showAccount();
    void checkCalendar();

    GalleryModel& model_;
    QVariantMap info;
    QVBoxLayout* festivalColumn = nullptr;
    QLabel* title = nullptr;
    QLabel* length = nullptr;
    IsometricButton* allDisplays = nullptr;
    IsometricButton* mute = nullptr;
    QScrollArea* detailScroll = nullptr;
    QWidget* detailBody = nullptr;
    ScenePreview* preview_ = nullptr;
    SettingsPanel* panel = nullptr;
    IsometricButton* primary = nullptr;
    IsometricButton* stop = nullptr;
    QLabel* status = nullptr;
    QLabel* notice = nullptr;
    QPointer<AccountSettings> sheet;
    QTimer* calendarWatch;
    QTimer* startTimeWatch;
    QString calendarKey;
    bool scrolls = false;
};

} // namespace jubrix
