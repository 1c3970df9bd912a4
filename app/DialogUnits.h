#pragma once
// Dialog-template units to pixels, the way Windows converts them: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height.

#include <QFont>
#include <QFontMetrics>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_nBaseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;  // rounded average of 52
        m_nBaseY = metrics.height();
    }
    int X(int du) const { return (du * m_nBaseX + 2) / 4; }
    int Y(int du) const { return (du * m_nBaseY + 4) / 8; }
    QRect Rect(int x, int y, int cx, int cy) const
    {
        return QRect(X(x), Y(y), X(x + cx) - X(x), Y(y + cy) - Y(y));
    }

private:
    int m_nBaseX;
    int m_nBaseY;
};
