/*
 * Draws a label's text cut short with an ellipsis at its right end when the width runs short, and
 * puts the whole text in the tooltip only while it is cut. Each paint works out the shown text
 * afresh from the present width, while new text and each resize refresh the tooltip.
 */
#include "app/summary_label.h"

#include <QPainter>
#include <QResizeEvent>

namespace kestrin {

SummaryLabel::SummaryLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void SummaryLabel::set_summary(const QString& text)
{
    setText(text);
    _update_tooltip();
}

int SummaryLabel::_text_width() const
{
    // contentsRect already leaves out the frame, so only the margins come off, once on each side:
    // 200 pixels of contents and a margin of 4 leave 192 for the text.
    return contentsRect().width() - 2 * margin();
}

QString SummaryLabel::shown_text() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, _text_width());
}

QSize SummaryLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int frame = 2 * frameWidth() + 2 * margin();
    // The width is only the frame and margins, so a layout may squeeze the text down to nothing
    // and let elision take over.
    return {frame, whole.height()};
}

void SummaryLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shown_text();
    // A text that fits goes through the label's own painting, which keeps selection and its other
    // behaviour.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, int(alignment()), shown);
}

void SummaryLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A new width can start or end the elision, so the tooltip has to be checked again.
    _update_tooltip();
}

void SummaryLabel::_update_tooltip()
{
    setToolTip(shown_text() == text() ? QString() : text());
}

} // namespace kestrin
