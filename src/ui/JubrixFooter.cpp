#include "ui/JubrixFooter.h"

#include "ui/AppInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace jubrix {

JubrixFooter::JubrixFooter(const QVariantMap& info, QWidget* parent)
    : QWidget(parent), copyright(new QLabel(AppInfo::copyrightLine(info))), version(new QLabel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    QFont caption = font();
    caption.setPixelSize(11);
    QPalette pal = palette();
    // The dimmed tone is the palette's window text at 55 % opacity, shared by both labels.
    QColor secondary = pal.color(QPalette::WindowText);
    secondary.setAlphaF(0.55f);
    pal.setColor(QPalette::WindowText, secondary);
    for (QLabel* l : {copyright, version}) {
        l->setFont(caption);
        l->setPalette(pal);
        l->setTextFormat(Qt::PlainText); // shown verbatim
    }
    row->addWidget(copyright);
    row->addStretch();
    row->addWidget(version);
    if (const auto line = AppInfo::versionLine(info))
        version->setText(*line);
    else
        version->hide();
    // A fixed vertical policy keeps the bar at its size hint however tall the window grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString JubrixFooter::copyrightText() const {
    return copyright->text();
}

QString JubrixFooter::versionText() const {
    return version->isHidden() ? QString() : version->text();
}

void JubrixFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A light frosted bar with a hairline above it.
    p.fillRect(rect(), QColor(246, 246, 246));
    p.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 22));
}

} // namespace jubrix
