#pragma once
// The thin bar with the copyright line and the version under the gallery and the account sheet.

#include <QVariantMap>
#include <QWidget>

class QLabel;

namespace jubrix {

class JubrixFooter final : public QWidget {
    Q_OBJECT

public:
    explicit JubrixFooter(const QVariantMap& info, QWidget* parent = nullptr);

    QString copyrightText() const;
    QString versionText() const; // empty when there is no version line

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* copyright;
    QLabel* version;
};

} // namespace jubrix
