/*
 * Checks the main window against its description: where each control sits, its parent, whether it
 * is enabled or hidden, and its text; then the Tab order, date typing in both pickers, the focus
 * and dates on show, and the close question. It also checks the address read from Config.ini, how
 * error boxes word their message, and the title taken from the executable's name. Most tests use
 * the fixture's window w and its scripted user, which records every message request and answers
 * the way willAnswer set it.
 */
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/Guard.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "foundation/ErrorText.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"
#include "support/QtPrint.h"
#include "support/WindowHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace planivo;

namespace {

// The text a control shows: caption, title or contents.
QString shownText(QWidget* widget)
{
    // Only group boxes, buttons, labels, line edits and the query memo give text; any other
    // control (grid, pickers, progress bar) gives an empty string, so its row expects "".
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* memo = qobject_cast<QueryMemo*>(widget))
        return memo->text();
    return {};
}

} // namespace

TEST_F(WindowTest, EveryControlStartsAsTheWindowDescribesIt)
{
    // A width of -1 means the size is not checked: only the position is fixed for Lon and
    // Lposicaoregistro. hidden is compared with isHidden, which tells whether the widget was
    // hidden itself, even though the window is not shown here.
    struct Control { const char* name; const char* parent; QRect geometry; bool enabled; bool hidden; QString text; };
    const Control controls[] = {
        {"GroupBox1", "FPrinc", {8, -2, 986, 69}, true, false, "Dados de conexão"},
        {"edt_ip", "FPrinc", {31, 25, 562, 31}, true, false, ""},
        {"bt_conectar", "FPrinc", {629, 19, 137, 41}, true, false, "Conectar"},
        {"img_online", "GroupBox1", {821, 29, 17, 19}, true, true, ""},
        {"img_offline", "GroupBox1", {821, 30, 17, 19}, true, true, ""},
        {"Lon", "GroupBox1", {846, 28, -1, -1}, true, false, ""},
        {"GroupBox7", "FPrinc", {8, 71, 418, 63}, true, false, "Selecionar Empresa"},
        {"edt_cod_empresa", "GroupBox7", {12, 23, 53, 24}, false, false, ""},
        {"edt_nome_empresa", "GroupBox7", {71, 23, 298, 24}, false, false, ""},
        {"bt_selec_empresa", "GroupBox7", {373, 23, 40, 24}, false, false, "..."},
        {"GroupBox5", "FPrinc", {432, 71, 330, 63}, true, false, "Período"},
        {"Label3", "GroupBox5", {161, 28, 8, 16}, true, false, "a"},
        {"calendar_ini", "FPrinc", {447, 92, 140, 32}, true, false, ""},
        {"calendar_fim", "FPrinc", {607, 92, 140, 32}, true, false, ""},
        {"GroupBox6", "FPrinc", {768, 71, 226, 63}, true, false, "Consulta"},
        {"bt_listar_consultas", "GroupBox6", {71, 15, 147, 42}, false, false, "Selecionar Consulta"},
        {"GroupBox2", "FPrinc", {8, 136, 985, 144}, true, false, "Script"},
        {"memo_consulta", "FPrinc", {20, 160, 965, 89}, true, false, ""},
        {"bt_carrega_sql", "FPrinc", {863, 251, 122, 25}, true, false, "Carregar Script..."},
        {"GroupBox4", "FPrinc", {8, 281, 985, 55}, true, false, ""},
        {"bt_consultar", "GroupBox4", {246, 5, 158, 47}, false, false, "Visualizar"},
        {"bt_exportar", "GroupBox4", {410, 5, 158, 47}, false, false, "Exportar"},
        {"bt_abre_excel", "GroupBox4", {574, 5, 158, 47}, false, false, "Abrir Arquivo"},
        {"GroupBox3", "FPrinc", {8, 344, 985, 238}, true, false, "Consulta"},
        {"DBGrid1", "FPrinc", {20, 368, 965, 201}, true, false, ""},
        {"Lposicaoregistro", "FPrinc", {8, 588, -1, -1}, true, false, ""},
        {"ProgressBar1", "FPrinc", {8, 617, 984, 31}, true, false, ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = w->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        // Parents are compared by object name, and positions are relative to that parent:
        // calendar_ini is a child of FPrinc at (447, 92), which lies over GroupBox5 at (432, 71)
        // without being inside it.
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(widget->pos(), c.geometry.topLeft());
        // The size is checked only when a width is given.
        if (c.geometry.width() >= 0) {
            EXPECT_EQ(widget->size(), c.geometry.size());
        }
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        EXPECT_EQ(widget->isHidden(), c.hidden);
        EXPECT_EQ(shownText(widget), c.text);
    }
    EXPECT_EQ(w->edt_ip->placeholderText(), "IP do servidor");
    EXPECT_TRUE(w->edt_cod_empresa->isReadOnly());
    EXPECT_TRUE(w->memo_consulta->isReadOnly());
    EXPECT_EQ(w->bt_abre_excel->toolTip(), "Abrir Arquivo Exportado");
    EXPECT_EQ(w->bt_consultar->toolTip(), "Visualiza Consulta");
    EXPECT_EQ(w->bt_exportar->toolTip(), "Exporta para Excel");
    EXPECT_EQ(w->bt_selec_empresa->toolTipDuration(), 2500);
    EXPECT_EQ(w->bt_abre_excel->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->ProgressBar1->minimum(), 0);
    EXPECT_EQ(w->ProgressBar1->maximum(), 100);
    EXPECT_EQ(w->ProgressBar1->value(), 0);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Quorvi Informática :: Planivo"));
    EXPECT_EQ(w->size(), QSize(1000, 651));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_EQ(w->bt_conectar->font().pixelSize(), 16);
    EXPECT_TRUE(w->bt_conectar->font().bold());
    EXPECT_EQ(w->edt_ip->font().pixelSize(), 19);

    // The pickers exist from the start, hidden.
    ASSERT_NE(FConsultas, nullptr);
    // Both pickers exist before anything opens them, and they stay hidden.
    ASSERT_NE(FEmpresa, nullptr);
    EXPECT_FALSE(FConsultas->isVisible());
    EXPECT_FALSE(FEmpresa->isVisible());
    EXPECT_EQ(FConsultas->windowTitle(), "Consultas");
    EXPECT_EQ(FEmpresa->windowTitle(), "Selecionar Empresa");
}

TEST_F(WindowTest, TabVisitsTheControlsInTheirOrder)
{
    const QStringList expected{"memo_consulta", "bt_conectar", "DBGrid1", "edt_ip", "bt_carrega_sql",
                               "bt_exportar", "bt_consultar", "bt_listar_consultas", "calendar_ini", "calendar_fim",
                               "edt_cod_empresa", "edt_nome_empresa", "bt_selec_empresa"};
    QStringList visited;
    QWidget* widget = w->memo_consulta;
    // Each pass records one control and then follows the focus chain past widgets not in the list
    // (group boxes, labels, inner children). The walk also stops on coming back to memo_consulta,
    // so a control missing from the chain ends the walk instead of looping, and the repeat of
    // memo_consulta then fails the comparison.
    for (int i = 0; i < expected.size(); ++i) {
        visited << widget->objectName();
        do
            widget = widget->nextInFocusChain();
        while (!expected.contains(widget->objectName()) && widget != w->memo_consulta);
    }
    EXPECT_EQ(visited, expected);
}

// Each control is one stop: Tab leaves a date picker and the grid in one press, to the next
// enabled control of the order.
TEST_F(WindowTest, TabLeavesEveryControlInOnePress)
{
    // Connecting and previewing a query gives the grid rows and enables the buttons; the pickers
    // are enabled by hand.
    connectToServer();
    setQueryText("select g, g * 2 as dobro from generate_series(1, 5) g");
    w->bt_consultar->click();
    w->calendar_ini->setEnabled(true);
    w->calendar_fim->setEnabled(true);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The enabled controls in their order; "Conectar" is disabled once connected.
    const QList<QWidget*> order{w->memo_consulta, w->DBGrid1, w->edt_ip, w->bt_carrega_sql, w->bt_exportar,
                                w->bt_consultar, w->bt_listar_consultas, w->calendar_ini, w->calendar_fim};
    for (qsizetype i = 0; i < order.size(); ++i) {
        QWidget* from = order[i];
        // The index wraps around: from calendar_fim (i = 8) Tab must reach order[0],
        // memo_consulta. Each Tab is followed by Shift+Tab back to the same control.
        QWidget* to = order[(i + 1) % order.size()];
        ASSERT_TRUE(from->isEnabled()) << from->objectName().toStdString();
        from->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), to) << "Tab from " << from->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), from) << "Shift+Tab from " << to->objectName().toStdString();
    }
}

// A date typed into a picker is that date, in that picker: with or without separators, from
// any date the picker held (a month of 30 or 28 days too). The "/" that the date editor takes
// for a move to the next part never moves the focus out; Tab leaves the picker in one press.
TEST_F(WindowTest, DatesTypedIntoThePickersAreThoseDates)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Keys go through the window, to whatever has the focus, as the user's do.
    const auto type = [this](const QString& keys) {
        for (const QChar key : keys)
            QTest::keyClick(w->windowHandle(), key.toLatin1());
    };
    // A click on the day selects it; the whole date selected after a click anywhere in it is
    // typed over from its first part too.
    bool selectAll = false;
    // Without selectAll the click lands 6 px in, on the day. With selectAll it lands near the
    // right end and Ctrl+A selects the whole date; both ways the typing must start from the day.
    const auto beginTypingIn = [&selectAll](DatePicker* picker) {
        QLineEdit* field = picker->findChild<QLineEdit*>();
        if (!selectAll) {
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
            return;
        }
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 20, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    };
    struct Case { QString ini; QString fim; };
    // The same two dates are written three ways: with separators, as bare digits, and without
    // leading zeros.
    const Case cases[] = {{"05/01/2025", "31/03/2025"}, {"05012025", "31032025"}, {"5/1/2025", "31/3/2025"}};
    // The held dates include a 30-day April and a 28-day February, so typing 31 over them must not
    // be cut to the held month's last day. Three held dates times three spellings times two ways
    // to start the typing give 18 runs.
    for (const QDate held : {QDate(2026, 12, 13), QDate(2024, 4, 15), QDate(2023, 2, 10)}) {
        for (const Case& c : cases) {
            for (const bool all : {false, true}) {
                selectAll = all;
                SCOPED_TRACE((held.toString(Qt::ISODate) + " " + c.ini + " " + c.fim + (all ? " all" : "")).toStdString());
                w->calendar_ini->setDate(held);
                w->calendar_fim->setDate(held);
                beginTypingIn(w->calendar_ini);
                type(c.ini);
                // The "/" keys must not move the focus out of calendar_ini.
                EXPECT_EQ(QApplication::focusWidget(), w->calendar_ini);
                EXPECT_EQ(w->calendar_fim->date(), held) << "typing into the start date changed the end date";
                QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), w->calendar_fim);
                type(c.fim);
                EXPECT_EQ(w->calendar_ini->date(), QDate(2025, 1, 5));
                EXPECT_EQ(w->calendar_fim->date(), QDate(2025, 3, 31));
                // Shift+Tab returns to calendar_ini; the next Tab reaches calendar_fim, and the
                // one after must leave it, which shows that one press is enough.
                QTest::keyClick(w->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_EQ(QApplication::focusWidget(), w->calendar_ini);
                QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
                QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
                EXPECT_NE(QApplication::focusWidget(), w->calendar_fim);
                // The shown text is padded to dd/MM/yyyy however the date was typed.
                EXPECT_EQ(w->calendar_ini->dateText(), "05/01/2025");
                EXPECT_EQ(w->calendar_fim->dateText(), "31/03/2025");
            }
        }
    }
    selectAll = false;
    // A leap day typed over a date of another year; a day alone that the month shown does not
    // have gives the month's last day.
    struct Typed { QDate held; QString keys; QDate date; };
    // The first two cases type 29 February 2024 over dates of 2023. In the other two, 31 alone
    // over April 2024 gives the 30th, and 30 alone over February 2023 gives the 28th.
    const Typed typed[] = {
        {QDate(2023, 2, 10), "29/02/2024", QDate(2024, 2, 29)},
        {QDate(2023, 12, 10), "29022024", QDate(2024, 2, 29)},
        {QDate(2024, 4, 15), "31", QDate(2024, 4, 30)},
        {QDate(2023, 2, 10), "30", QDate(2023, 2, 28)},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE((t.held.toString(Qt::ISODate) + " " + t.keys).toStdString());
        w->calendar_ini->setDate(t.held);
        beginTypingIn(w->calendar_ini);
        type(t.keys);
        // Tab ends the typing, and the date is read after it.
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        EXPECT_EQ(w->calendar_ini->date(), t.date);
    }
}

TEST_F(WindowTest, ShowingPutsTheFocusOnConectarAndBothDatesOnNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->bt_conectar));
    for (DatePicker* picker : {w->calendar_ini, w->calendar_fim}) {
        ASSERT_TRUE(picker->hasDate());
        const QDateTime value = *picker->value();
        // The lower bound drops the milliseconds of before and one second more, because the
        // pickers may hold whole seconds; for example, 10:00:05.730 gives a bound of 10:00:04.
        EXPECT_GE(value, before.addMSecs(-before.time().msec()).addSecs(-1));
        EXPECT_LE(value, after);
    }
    EXPECT_TRUE(user.messages().empty());
}

TEST_F(WindowTest, CloseQuestionNoKeepsTheWindowYesClosesIt)
{
    w->show();
    // The scripted No makes close() return false and the window stays up; the one question
    // recorded is then checked for its text, title and kind.
    user.willAnswer(kButtonNo);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(user.messages().size(), 1u);
    const MessageRequest& question = user.messages().front();
    EXPECT_EQ(question.text, "Deseja realmente fechar o aplicativo ?");
    EXPECT_EQ(question.title, "AVISO DO SISTEMA");
    EXPECT_EQ(question.kind, 52);

    user.willAnswer(kButtonYes);
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
}

// The platform's own button captions follow the system's language: Portuguese where Qt
// has it, English otherwise.
TEST_F(WindowTest, TheRealCloseQuestionHasButtonsInTheSystemsLanguage)
{
    const bool portuguese = QLocale::system().language() == QLocale::Portuguese;
    // An empty handler lets the real message box show. FormCloseQuery blocks inside that box, so
    // the zero-delay timer runs only once the box is up; it reads the captions and then clicks No.
    setMessageHandler({});
    QStringList captions;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(w->FormCloseQuery());
    // Sorting makes the comparison independent of the order the box lays its buttons out in; the
    // captions include their & mnemonic markers.
    captions.sort();
    const QStringList expected = portuguese ? QStringList{"&Não", "&Sim"} : QStringList{"&No", "&Yes"};
    EXPECT_EQ(captions, expected);
}

TEST_F(WindowTest, TheStoredAddressFillsTheAddressBox)
{
    // The windows are destroyed before the file is written, so that the new ones read the fresh
    // Config.ini from the executable's folder. The value is stored in quotes with CRLF line ends,
    // and the address box must show it without the quotes.
    destroyWindows();
    QFile ini(executableDir() + "Config.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DADOS]\r\nip_servidor = \"10.0.0.5\"\r\n");
    ini.close();
    createWindows(0);
    // The old window is gone, so w must point at the new FPrinc.
    w = FPrinc;
    EXPECT_EQ(w->edt_ip->text(), "10.0.0.5");
}

TEST(ErrorBox, TextRule)
{
    struct Case { QString message; QString shown; };
    // From these cases, a final "." is added after a letter, a digit, "?" or ":", but not after
    // "!", ")", a space, "." or a newline, and an empty message stays empty.
    const Case cases[] = {
        {"As Datas Inicial e Final devem ser informadas !", "As Datas Inicial e Final devem ser informadas !"},
        {"Unable to write to /x/Config.ini", "Unable to write to /x/Config.ini."},
        {"falhou 3", "falhou 3."},
        {"pergunta?", "pergunta?."},
        {"dois pontos:", "dois pontos:."},
        {"(entre parênteses)", "(entre parênteses)"},
        {"espaço ", "espaço "},
        {"ponto.", "ponto."},
        {"linha\n", "linha\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorBoxText(Error(c.message)), c.shown);
    // A nested error shows the inner message, or the outer one when the inner is empty.
    EXPECT_EQ(errorBoxText(Error("fora", Error("dentro"))), "dentro.");
    EXPECT_EQ(errorBoxText(Error("fora", Error(""))), "fora.");
}

TEST(ErrorBox, GuardedHandlersShowTheDefaultBoxWithTheApplicationTitle)
{
    // A local ScriptedUser records what guarded shows when the handler throws.
    ScriptedUser user;
    guarded([] { throw Error("A Empresa deve ser informada !"); });
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].text, "A Empresa deve ser informada !");
    EXPECT_EQ(user.messages()[0].title, applicationTitle());
    EXPECT_EQ(user.messages()[0].kind, 16);
}

TEST(ApplicationTitle, FromTheExecutableName)
{
    struct Case { QString path; QString title; };
    // The extension is cut at the first dot, so "MY.TOOL.EXE" gives "My". The first letter is kept
    // upper and the rest lowered, as in "RELATORIOS" to "Relatorios", and both backslash and slash
    // paths work.
    const Case cases[] = {
        {"C:\\Programas\\Planivo.exe", "Planivo"},
        {"C:\\x\\MY.TOOL.EXE", "My"},
        {"/opt/planivo/Planivo", "Planivo"},
        {"/opt/RELATORIOS", "Relatorios"},
        {"C:\\" + QString(300, 'a') + "\\b.exe", QString(252, 'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applicationTitleFrom(c.path), c.title);
    // With no path given, the name comes from this test's own executable.
    EXPECT_EQ(applicationTitle(), "main_window_test");
}
