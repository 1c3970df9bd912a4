// The dialogs on the screen they are shown on: no line is cut short
// whatever the font, the language or the message, the error text reads on
// light and dark palettes, and every control of the main dialog can be
// reached on a small screen. Each case runs on three screens (see
// tests/CMakeLists.txt): Qt's offscreen default, 800x600 at 1.5 times and
// 1920x1080 at twice the scale.

#include "AboutDlg.h"
#include "PanelSettingsDlg.h"
#include "RestoreDlg.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The application's font for the object's life.
class AppFont {
public:
    // The member is initialised before the body runs, so m_saved holds the font in force before
    // this object changed it. Objects may be nested as long as they end in reverse order, which
    // scopes see to.
    explicit AppFont(int points) : m_saved(QApplication::font())
    {
        QApplication::setFont(QFont("DejaVu Sans", points));
    }
    // Runs also when a failed ASSERT leaves the test early, so a case at 14 pt cannot pass its
    // font on to the next test.
    ~AppFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

struct Variant {
    int nPoints;
    bool bGerman;
};
// Both sizes crossed with both languages: a larger font and a translation each change the width a
// line needs, and the two together are a case of their own.
const Variant kVariants[] = {{9, false}, {14, false}, {9, true}, {14, true}};

std::string Name(const Variant& v)
{
    return std::to_string(v.nPoints) + " pt, " + (v.bGerman ? "German" : "English");
}

std::string Join(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// A failed ASSERT here returns from this helper only, not from the test that called it. A caller
// that must have a visible window has to check for it itself, as the panel settings test does.
void Show(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
}

// The window lies on the screen, frame and all.
void ExpectOnScreen(const QWidget& window)
{
    const QRect screen = window.screen()->availableGeometry();
    // The frame is compared, not just the client area: a dialog whose contents fit could still
    // have its title bar or a border outside the usable screen.
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on a screen of "
        << screen.width() << "x" << screen.height();
}

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b)
{
    // Weighs the linear channels by how bright the eye finds them. White gives 0.2126 + 0.7152 +
    // 0.0722 = 1 and black 0.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger first makes the order of the arguments irrelevant. White on black gives
    // 1.05 / 0.05 = 21, and two equal colours give 1, the least there is.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class LayoutTest : public testing::Test {
protected:
    void SetUp() override { UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort())); }
};

// Each message is provoked in a freshly built dialog, and the texts are measured three times:
// before the message, with it, and at the dialog's least size. The font and the translation have
// to be in place before the dialog is built, so that it lays itself out with them.
TEST_F(LayoutTest, PanelSettingsShowEveryLineOfEveryMessage)
{
    struct Message {
        const char* name;
        bool bReadOnly;
        std::function<void(CPanelSettingsDlg&)> provoke;  // null: the dialog says it as it opens
    };
    // Finds a field by its object name. A renamed field gives null here, and the lambdas below
    // would then dereference it.
    const auto field = [](CPanelSettingsDlg& d, const char* name) { return d.findChild<QLineEdit*>(name); };
    const std::vector<Message> messages = {
        {"a long invalid address", false,
         [&](CPanelSettingsDlg& d) {
             field(d, "address")->setText("host/with/a/very/long/path/that/goes/on/and/on/and/on/and/on");
             d.accept();
         }},
        {"no user name", false,
         [&](CPanelSettingsDlg& d) {
             field(d, "user")->clear();
             d.accept();
         }},
        {"a control character", false,
         [&](CPanelSettingsDlg& d) {
             field(d, "password")->setText("17\t3073");
             d.accept();
         }},
        {"read only during a transfer", true, nullptr},
    };
    for (const Variant& variant : kVariants) {
        const AppFont font(variant.nPoints);
        // Stays null for English. Declared after the font, it is removed before the font is put
        // back, and both go at the end of each variant.
        std::unique_ptr<InstalledTranslation> german;
        if (variant.bGerman)
            german = std::make_unique<InstalledTranslation>(QLocale(QLocale::German));
        for (const Message& message : messages) {
            SCOPED_TRACE(Name(variant) + ", " + message.name);
            CPanelSettingsDlg dlg(message.bReadOnly);
            Show(dlg);
            // Tells a text that was cut from the start apart from one that the message pushed out
            // of its place.
            EXPECT_EQ(CutTexts(dlg), QStringList()) << "before the message";
            if (message.provoke)
                message.provoke(dlg);
            QApplication::processEvents();
            auto* error = dlg.findChild<QLabel*>("error");
            ASSERT_TRUE(dlg.isVisible());
            // Without a message on show the measurements below would pass while testing nothing.
            // Together with the line above it also proves that accept() refused the input and left
            // the dialog open.
            ASSERT_TRUE(error->isVisible() && !error->text().isEmpty()) << "no message shown";
            EXPECT_EQ(CutTexts(dlg), QStringList()) << Join({error->text()});
            ExpectOnScreen(dlg);
            // As narrow and low as the user can make it.
            dlg.resize(dlg.minimumSize());
            QApplication::processEvents();
            EXPECT_EQ(CutTexts(dlg), QStringList()) << "at the least size";
        }
    }
}

TEST_F(LayoutTest, PanelSettingsErrorReadsOnLightAndDarkPalettes)
{
    struct Scheme {
        const char* name;
        QColor window;
        QColor text;
    };
    const std::vector<Scheme> schemes = {
        {"light", QColor(0xef, 0xef, 0xef), QColor(0x00, 0x00, 0x00)},
        {"white", Qt::white, QColor(0x20, 0x20, 0x20)},
        {"dark", QColor(0x2b, 0x2b, 0x2b), QColor(0xe6, 0xe6, 0xe6)},
        {"black", Qt::black, Qt::white},
        {"mid grey", QColor(0x80, 0x80, 0x80), Qt::black},
    };
    const QPalette saved = QApplication::palette();
    // The first pass sets the palette before the dialog exists, the second while it is open. Only
    // the second shows whether the error's colour is worked out again when the palette changes.
    for (const bool bChangedWhileOpen : {false, true}) {
        for (const Scheme& scheme : schemes) {
            SCOPED_TRACE(std::string(scheme.name) + (bChangedWhileOpen ? ", changed while open" : ""));
            QPalette palette = saved;
            palette.setColor(QPalette::Window, scheme.window);
            palette.setColor(QPalette::WindowText, scheme.text);
            if (!bChangedWhileOpen)
                QApplication::setPalette(palette);
            // Read only, the dialog shows its message as it opens, so no input has to be provoked
            // to get an error text.
            CPanelSettingsDlg dlg(true);
            Show(dlg);
            if (bChangedWhileOpen)
                QApplication::setPalette(palette);
            QApplication::processEvents();
            auto* error = dlg.findChild<QLabel*>("error");
            const QColor colour = error->palette().color(error->foregroundRole());
            const QColor window = dlg.palette().color(QPalette::Window);
            // Confirms that the scheme reached the dialog; otherwise the contrast would be
            // measured on a background nobody chose.
            EXPECT_EQ(window, scheme.window);
            // 4.5 is WCAG's AA minimum for text of normal size. Mid grey is the hard case: its
            // luminance is about 0.216, so even white reaches only 1.05 / 0.266 = 3.9. A red that
            // passes there has to be nearly black, with a luminance of about 0.009 at most.
            EXPECT_GE(Contrast(colour, window), 4.5) << colour.name().toStdString() << " on "
                                                     << window.name().toStdString();
            // Told apart from the other lines, as red where a red reads.
            EXPECT_NE(colour, scheme.text);
            // Red lies at both ends of the hue circle, hence the two ranges. Qt gives a grey the
            // hue -1, which passes this line; the saturation check below is what rules greys out.
            EXPECT_TRUE(colour.hslHue() <= 15 || colour.hslHue() >= 345) << colour.name().toStdString();
            EXPECT_GE(colour.hslSaturationF(), 0.5) << colour.name().toStdString();
            QApplication::setPalette(saved);
        }
    }
}

TEST_F(LayoutTest, AboutBoxShowsItsLinesWholeAndNamesTheProgram)
{
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        const AppFont font(variant.nPoints);
        std::unique_ptr<InstalledTranslation> german;
        if (variant.bGerman)
            german = std::make_unique<InstalledTranslation>(QLocale(QLocale::German));
        CAboutDlg about(QApplication::windowIcon());
        Show(about);
        EXPECT_EQ(CutTexts(about), QStringList());
        ExpectOnScreen(about);
        // Checked for German as well: the version line is the same in both languages, and the
        // purpose begins with the program's name in both.
        EXPECT_EQ(about.findChild<QLabel*>("IDC_VERSION")->text(), "Halvik Version 1.0");
        EXPECT_TRUE(about.findChild<QLabel*>("IDC_PURPOSE")->text().startsWith("Torlund"));
    }
}

// The template's controls where the dialog fits; on a smaller screen the
// dialog keeps to the screen and each control can be brought into view.
TEST_F(LayoutTest, MainDialogKeepsToTheScreenAndEveryControlCanBeReached)
{
    for (const int points : {9, 14}) {
        SCOPED_TRACE(std::to_string(points) + " pt");
        const AppFont font(points);
        CRestoreDlg dlg;
        Show(dlg);
        ExpectOnScreen(dlg);
        EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the dialog has a fixed size";

        // Where each control can be seen: the dialog, or the part of the
        // surface its scroll area shows.
        auto* scroll = dlg.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        // Only a direct child counts as the dialog's scroll area, so one nested inside a control
        // is not mistaken for it. Its viewport is mapped to the dialog's coordinates, the ones in
        // which the controls are measured below.
        const QRect shown = scroll ? QRect(scroll->viewport()->mapTo(&dlg, QPoint(0, 0)), scroll->viewport()->size())
                                   : dlg.rect();
        const QWidget* surface = scroll ? scroll->widget() : &dlg;
        const QRect screen = dlg.screen()->availableGeometry();
        const QMargins frame = dlg.windowHandle()->frameMargins();
        // The frame's margins are added because the screen has to hold them too. When everything
        // fits, a visible part smaller than the dialog would mean scrolling without need.
        if (surface->width() + frame.left() + frame.right() <= screen.width()
            && surface->height() + frame.top() + frame.bottom() <= screen.height()) {
            EXPECT_EQ(shown, dlg.rect()) << "the whole dialog fits; nothing needs to scroll";
            EXPECT_EQ(dlg.size(), surface->size());
        }

        struct Reach {
            int id;
            bool bByTab;  // reached with Tab from the control before it
        };
        // The order matters: a Tab row starts from the control that the row before it left
        // focused. The first row sets the focus itself, and the rows after it follow the tab
        // order.
        const std::vector<Reach> reaches = {
            {IDOK, false}, {IDCANCEL, true}, {IDC_BROWSE, true}, {IDC_LOG, true}, {IDC_FILE_PATH, true},
            {-1, false}, {IDC_MENU, false}, {IDC_TRANSFER_INFO, false},
        };
        for (const Reach& reach : reaches) {
            SCOPED_TRACE(reach.id);
            QWidget* control = dlg.GetDlgItem(reach.id);
            ASSERT_NE(control, nullptr);
            if (reach.bByTab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), control);
            } else if (control->focusPolicy() & Qt::TabFocus) {
                control->setFocus(Qt::MouseFocusReason);  // as a click does
            } else if (scroll != nullptr) {
                scroll->ensureWidgetVisible(control, 0, 0);  // as the user scrolls to it
            }
            QApplication::processEvents();
            const QRect at(control->mapTo(&dlg, QPoint(0, 0)), control->size());
            const QRect seen = at & shown;
            // A control larger than the visible part can show no more than that part. For one of
            // 700x300 in a view of 500x400, 500x300 has to be seen.
            EXPECT_EQ(seen.size(), control->size().boundedTo(shown.size()))
                << "of " << control->width() << "x" << control->height() << " at " << at.x() << "," << at.y()
                << " only " << seen.width() << "x" << seen.height() << " can be seen";
        }
    }
}
