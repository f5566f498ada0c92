// The About box as the window opens it, and the manual through the launcher
// seam.

#include "tests/support/window_test.h"

#include "app/about_box.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>

namespace kestrin::test {
namespace {

class Help : public WindowTest {
protected:
    // Filters to the visible boxes only, so a box closed by Escape no longer counts even if it is
    // still a child of the window.
    std::vector<AboutBox*> visible_boxes() const
    {
        std::vector<AboutBox*> boxes;
        for (AboutBox* box : window->findChildren<AboutBox*>())
            if (box->isVisible())
                boxes.push_back(box);
        return boxes;
    }

    // The tests write this file themselves when they need it, so by default the manual is absent
    // from the resource folder.
    QString manual() const
    {
        return resource_dir() + QStringLiteral("/Kestrin - Documentation.pdf");
    }
};

TEST_F(Help, AboutBoxOpensModalCentredAndClosesOnEscape)
{
    build_shown();
    app->show_about();
    const auto boxes = visible_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    AboutBox* box = boxes[0];
    EXPECT_EQ(box->size(), QSize(320, 215));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // Centred on the offscreen platform's screen of 800 by 800: (800 - 320) / 2
    // and (800 - 215) / 2 rounded down.
    ASSERT_EQ(box->screen()->geometry(), QRect(0, 0, 800, 800));
    EXPECT_EQ(box->pos(), QPoint(240, 292));
    QStringList texts;
    for (QTextEdit* block : box->findChildren<QTextEdit*>())
        texts << block->toPlainText();
    // The expected line is built at compile time from the project version macro, so it tracks the
    // build rather than a fixed number.
    EXPECT_TRUE(texts.contains(QStringLiteral("Version " KESTRIN_PROJECT_VERSION))) << "the build's own";
    EXPECT_TRUE(dialogs.calls.empty());

    // The box must be active before the key click, or Escape would go to another window and the
    // box would stay open.
    ASSERT_TRUE(wait_until_active(box));
    // Falls back to the box itself when no widget has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
    EXPECT_TRUE(visible_boxes().empty());
}

TEST_F(Help, AboutBoxTitleStaysEmpty)
{
    // Qt would show the program's name in an empty title under X11; the
    // window manager must find nothing there (CI runs this under one).
    build_shown();
    app->show_about();
    const auto boxes = visible_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->windowTitle().isEmpty());
    // Only the xcb platform has an X server for xprop to query; other platforms stop after the
    // Qt-level check.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(boxes[0]->winId()),
                                          QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_NAME")});
    ASSERT_TRUE(xprop.waitForFinished());
    const QString shown = QString::fromUtf8(xprop.readAllStandardOutput());
    // Both properties are expected to be present and empty.
    EXPECT_EQ(shown, QStringLiteral("WM_NAME(STRING) = \n_NET_WM_NAME(UTF8_STRING) = \n"));
}

TEST_F(Help, EveryRequestBuildsANewAboutBox)
{
    build_shown();
    app->show_about();
    app->show_about();
    // No existing box is reused, so two requests leave two visible boxes.
    EXPECT_EQ(visible_boxes().size(), 2u);
}

TEST_F(Help, BrokenPropertyListGivesTheInformationBoxInstead)
{
    // A packaged layout: Contents/Resources, with a broken Info.plist above.
    const QString contents = dir_.filePath(QStringLiteral("Kestrin.app/Contents"));
    const QString resources = contents + QStringLiteral("/Resources");
    QDir().mkpath(resources);
    write_bytes(contents + QStringLiteral("/Info.plist"), "<?xml version=\"1.0\"?><plist><dict><key>");
    // The resource location points at the Resources folder below the broken Info.plist.
    build_shown({std::nullopt, nullptr, ResourceLocation{resources, true}, std::nullopt});
    app->show_about();
    // Exactly one call is expected: the fallback information box, with fixed title, text and
    // details.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"information", window.get(), "About Kestrin",
                                                        "Kestrin\nIntelligent EDL version matching tool.",
                                                        "Kestrin is published under the Apache License, Version 2.0."}}));
    EXPECT_TRUE(visible_boxes().empty());
    // Stricter than the previous check: no AboutBox child may exist at all, hidden or not.
    EXPECT_TRUE(window->findChildren<AboutBox*>().isEmpty()) << "no half-built box is left";
}

TEST_F(Help, DocumentationOpensTheManualThroughThePlatformCommand)
{
    build_shown();
    write_bytes(manual(), "%PDF-1.4\n");
    app->open_documentation();
    EXPECT_EQ(launcher.opened, QStringList{manual()});
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Help, DocumentationFailuresAreReported)
{
    build_shown();
    // With no manual written yet, the launcher is never reached and the "not found" error is the
    // only dialog.
    app->open_documentation();
    EXPECT_TRUE(launcher.opened.isEmpty());

    write_bytes(manual(), "%PDF-1.4\n");
    launcher.failure = QStringLiteral("No such program: xdg-open");
    app->open_documentation();
    // The calls list is not cleared between the two requests, so both errors appear in order.
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{
                  {"error", window.get(), "Error", "Documentation file not found"},
                  {"error", window.get(), "Error",
                   "Could not open documentation: No such program: xdg-open",
                   "The manual is at:\n" + manual()}}));
}

} // namespace
} // namespace kestrin::test
