#include "pickers/UConsultas.h"

#include "app/Caption.h"
#include "app/DatabaseWaitGuard.h"
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/Fonts.h"
#include "app/Guard.h"
#include "app/Hints.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/WaitNotice.h"
#include "foundation/Busy.h"
#include "foundation/TextCodec.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QValidator>
#include <utility>

namespace planivo {

namespace {

// Every letter entered becomes upper case, typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

TFConsultas::TFConsultas(TFPrinc& principal)
    : PickerDialog(&principal),
      q_consultas_banco(QStringLiteral("q_consultas_banco"), principal.FDConnection1, ResultSet::FetchMode::Blocks),
      m_principal(principal)
{
    setObjectName(QStringLiteral("FConsultas"));
    setWindowTitle(QStringLiteral("Consultas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(850, 462);
    setFont(tahoma(11));

    GroupBox2 = new QGroupBox(QStringLiteral("Pesquisar"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(3, 5, 838, 63);
    GroupBox2->setFont(tahoma(11, true));
    edt_pesquisar = new QLineEdit(GroupBox2);
    edt_pesquisar->setObjectName(QStringLiteral("edt_pesquisar"));
    edt_pesquisar->setGeometry(24, 24, 417, 21);
    edt_pesquisar->setValidator(new UpperCaseValidator(edt_pesquisar));

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(-1, 74, 838, 380);
    setHint(DBGrid1, QStringLiteral("Clique Duplo para selecionar"));
    DBGrid1->setResultSetModel(&DsConsultaBanco);
    QWidget::setTabOrder(DBGrid1, edt_pesquisar);

    DatabaseWaitGuard::keepTakingKeys(edt_pesquisar);
    auto* notice = new WaitNotice(GroupBox2);
    notice->setGeometry(455, 24, 370, 21);

    m_pause.setSingleShot(true);
    m_pause.setInterval(kSearchPauseMs);
    connect(&m_pause, &QTimer::timeout, this, handler(this, &TFConsultas::searchUntilCurrent));
    connect(edt_pesquisar, &QLineEdit::textChanged, this, handler(this, &TFConsultas::edt_pesquisarChange));
    connect(edt_pesquisar, &QLineEdit::returnPressed, this, handler(this, &TFConsultas::edt_pesquisarEnter));
    connect(DBGrid1, &DataGrid::doubleClickedAnywhere, this, handler(this, &TFConsultas::DBGrid1DblClick));
    connect(DBGrid1, &DataGrid::characterKeyPressed, this,
            [this](QChar key) { guarded([&] { DBGrid1KeyPress(key); }); });
}

void TFConsultas::FormShow()
{
    m_pause.stop();
    m_choice = nullptr;
    {
        const QSignalBlocker quiet(edt_pesquisar);
        edt_pesquisar->clear();
    }
    ++m_changes; // the emptying counts as a change even when the box is empty already
    edt_pesquisar->setFocus();
    m_searching = true;
    bool searched = false;
    guarded([this, &searched] { searched = readList(searchSql(edt_pesquisar->text())); });
    // After a failed search the full list would fail the same way: one error box per showing.
    if (searched)
        guarded([this] { readList(QStringLiteral("select nome,consulta from quorvi_consultas_sql order by nome")); });
    m_searching = false;
    // Letters or Enter typed meanwhile are taken up once the picker's own event loop runs: a
    // choice must not close it while it is still being shown.
    QMetaObject::invokeMethod(this, handler(this, &TFConsultas::searchUntilCurrent), Qt::QueuedConnection);
}

// Every change of the text (a letter, a paste) is searched for once the letters pause; a
// search under way for an older text stops at its next step.
void TFConsultas::edt_pesquisarChange()
{
    ++m_changes;
    m_pause.start();
}

QString TFConsultas::searchSql(const QString& text) const
{
    QString pattern = QStringLiteral("%") + text::trimControl(text) + QStringLiteral("%");
    pattern.replace(u'\'', QStringLiteral("''"));
    // On a server that reads backslashes as escapes, a typed \' would end the literal.
    if (m_principal.FDConnection1.backslashEscapesInLiterals())
        pattern.replace(u'\\', QStringLiteral("\\\\"));
    const QString literal = u'\'' + pattern + u'\'';
    return QStringLiteral("select nome,consulta from quorvi_consultas_sql where upper(nome) like ") + literal
         + QStringLiteral(" order by nome");
}

// Reads the list for the box's text as it stands. When the text changes meanwhile the answer
// is of no use: the reading stops at its next step, and a failure goes unreported, since the
// search for the new text follows. Answers whether the list holds the answer for the text.
bool TFConsultas::readList(const QString& sql)
{
    const int change = m_changes;
    try {
        q_consultas_banco.close();
        q_consultas_banco.clearSql();
        if (m_changes != change)
            return false;
        q_consultas_banco.addSql(sql);
        q_consultas_banco.open();
    } catch (const Error&) {
        if (m_changes != change)
            return false;
        m_listedChange = change; // the list stays closed until the next change
        m_choice = nullptr;
        throw;
    }
    m_listedChange = change;
    return m_changes == change;
}

// Searches until the list holds the answer for the box's text, each time for the whole text;
// while letters keep coming the pause waits for the last. Then makes the choice that Enter
// asked for meanwhile.
void TFConsultas::searchUntilCurrent()
{
    if (m_searching || !isVisible())
        return; // the search under way goes on with the newest text when it ends
    if (databaseCallInProgress()) {
        m_pause.start(); // the list is reading a block: after that
        return;
    }
    m_searching = true;
    const auto searched = qScopeGuard([this] { m_searching = false; });
    while (!m_pause.isActive() && !listIsCurrent())
        readList(searchSql(edt_pesquisar->text()));
    if (m_choice && listIsCurrent())
        std::exchange(m_choice, nullptr)();
}

// Enter takes a row of the list for everything typed before it, never of an older search.
void TFConsultas::chooseOnceCurrent(std::function<void()> choice)
{
    m_choice = std::move(choice);
    m_pause.stop(); // no letter is coming after Enter
    searchUntilCurrent();
}

void TFConsultas::DBGrid1DblClick()
{
    const QString nome = q_consultas_banco.valueText(q_consultas_banco.fieldIndex(QStringLiteral("nome")));
    setCaption(m_principal.GroupBox2, nome);
    m_principal.memo_consulta->setText(
        q_consultas_banco.valueText(q_consultas_banco.fieldIndex(QStringLiteral("consulta"))));
    m_principal.fecha_visualizacao();
    m_principal.calendar_ini->setEnabled(true);
    m_principal.calendar_fim->setEnabled(true);
    m_principal.bt_selec_empresa->setEnabled(true);
    close();
}

// Users type a part of the name and press Enter: the list's current row is the choice.
void TFConsultas::edt_pesquisarEnter()
{
    chooseOnceCurrent([this] {
        if (q_consultas_banco.currentRow() >= 0)
            DBGrid1DblClick();
    });
}

void TFConsultas::DBGrid1KeyPress(QChar key)
{
    if (key.unicode() == 13)
        chooseOnceCurrent([this] { DBGrid1DblClick(); });
}

} // namespace planivo
