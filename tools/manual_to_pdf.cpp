// Typesets the user manual, written in Markdown, into the PDF that ships with
// the application, at build time. Usage:
//   manual_to_pdf <manual.md> <manual.pdf> <version>
// "@VERSION@" in the text becomes <version>.

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTextTableFormat>

#include <cstdio>

namespace {

const QColor HEADING_COLOUR(0xa8, 0x40, 0x1a);
const QColor RULE_COLOUR(0xa0, 0xa0, 0xa0);

int fail(const QString& message)
{
    std::fprintf(stderr, "manual_to_pdf: %s\n", qPrintable(message));
    return 1;
}

// Markdown gives structure, not looks: colour the headings, give them air,
// and draw the tables with thin rules and some padding.
void style(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0)
            continue;
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(level == 1 ? 0 : 14);
        format.setBottomMargin(6);
        cursor.mergeBlockFormat(format);
        cursor.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat chars;
        chars.setForeground(HEADING_COLOUR);
        cursor.mergeCharFormat(chars);
    }
    const auto frames = document.rootFrame()->childFrames();
    for (QTextFrame* frame : frames) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderBrush(RULE_COLOUR);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(4);
        format.setBottomMargin(8);
        table->setFormat(format);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: manual_to_pdf <manual.md> <manual.pdf> <version>"));

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args[1], source.errorString()));
    QString markdown = QString::fromUtf8(source.readAll());
    source.close();
    markdown.replace(QStringLiteral("@VERSION@"), args[3]);

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    if (document.isEmpty())
        return fail(QStringLiteral("%1 holds no text").arg(args[1]));
    style(document);

    QPdfWriter writer(args[2]);
    writer.setTitle(QStringLiteral("Kestrin - Documentation"));
    writer.setCreator(QStringLiteral("Kestrin"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    // Leaving the document's page size unset makes print() lay it out on the
    // writer's pages and number them.
    document.print(&writer);
    if (!QFile::exists(args[2]))
        return fail(QStringLiteral("cannot write %1").arg(args[2]));
    return 0;
}
