// Printing of the parameter grid to PDF, read back with pdftotext: the printed
// columns, the group headings and rows, and the footer of every page.
#include <QFont>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "device_support.h"
#include "grid_view.h"
#include "views/print/grid_printer.h"

namespace nlt {
namespace {

using namespace devtest;

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
        // The grid keeps its column layout in the settings: use a private place.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName("nlt-print-test");
        QCoreApplication::setApplicationName("nlt-print-test");
    }

    // Prints the grid to a PDF and returns its text, pages separated by form feeds.
    QString PrintToText(const nltGridView& view, const QString& documentPath, int* pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = outDir.filePath("grid.pdf");
        printer.setOutputFileName(pdf);
        *pages = GridPrinter(view, documentPath).Print(printer);
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir settingsDir;
    QTemporaryDir outDir;
};

TEST_F(PrintTest, PrintsTheVisibleColumnsButTheLastTwoWithGroupsAndFooter) {
    nltConfigDoc doc;
    LoadSample(doc);
    nltGridView view(&doc);
    view.resize(1000, 600);

    GridPrinter printer(view, "/data/pump.nlt");
    EXPECT_EQ(printer.PrintedColumnTitles(),
              QStringList({"Адрес Modbus", "Номер параметра", "Имя параметра", "Значение параметра"}));

    int pages = 0;
    const QString text = PrintToText(view, "/data/pump.nlt", &pages);
    EXPECT_EQ(pages, 1);
    for (const char* shown : {"Адрес Modbus", "Номер параметра", "Имя параметра", "Значение параметра", "Измерения",
                              "Уставки", "Температура масла", "Уставка температуры", "/data/pump.nlt, cтраница 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    for (const char* hidden : {"Диапазон значений", "Комментарий", "Группа параметров"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;

    // Moving a column changes what is left out: the last two visible ones.
    view.header()->moveSection(view.header()->visualIndex(nltGridModel::ColComment), 1);
    EXPECT_EQ(printer.PrintedColumnTitles(),
              QStringList({"Комментарий", "Адрес Modbus", "Номер параметра", "Имя параметра"}));
}

TEST_F(PrintTest, EveryPageCarriesItsNumberAndAnUnsavedDocumentAnEmptyPath) {
    nltConfigDoc doc;
    for (int i = 0; i < 150; ++i) {
        opcTagInfo t;
        t.id = 1000 + i;
        t.name = "Parameter " + std::to_string(i);
        t.groupName = "Group";
        t.address = i;
        t.sizeBits = 16;
        t.kind = kKindPolled;
        doc.tags.push_back(t);
    }
    nltGridView view(&doc);
    int pages = 0;
    const QString text = PrintToText(view, QString(), &pages);
    ASSERT_GE(pages, 2);
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral(", cтраница %1").arg(p + 1))) << p;
        EXPECT_TRUE(pageTexts[p].contains("Имя параметра")) << p;  // column titles on every page
    }
    EXPECT_TRUE(text.contains("Parameter 0"));
    EXPECT_TRUE(text.contains("Parameter 149"));
}

TEST_F(PrintTest, BodyFontIsArialScaledToThePrinter) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QFont font = GridPrinter::BodyFont(printer);
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_GT(font.pixelSize(), 10);  // a printer has more dots per inch than a screen
}

}  // namespace
}  // namespace nlt
