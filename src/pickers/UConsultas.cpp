#include "pickers/UConsultas.h"

#include "app/Caption.h"
#include "app/DataGrid.h"
#include "app/Fonts.h"
#include "app/Guard.h"
#include "app/QueryMemo.h"
#include "foundation/TextCodec.h"
#include "app/UPrincipal.h"
#include "app/DatePicker.h"
#include "app/Hints.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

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

    connect(edt_pesquisar, &QLineEdit::textChanged, this, handler(this, &TFConsultas::edt_pesquisarChange));
    connect(edt_pesquisar, &QLineEdit::returnPressed, this, handler(this, &TFConsultas::edt_pesquisarEnter));
    connect(DBGrid1, &DataGrid::doubleClickedAnywhere, this, handler(this, &TFConsultas::DBGrid1DblClick));
    connect(DBGrid1, &DataGrid::characterKeyPressed, this,
            [this](QChar key) { guarded([&] { DBGrid1KeyPress(key); }); });
}

void TFConsultas::FormShow()
{
    // Emptying counts as a change even when the box is empty already: the search runs once.
    {
        const QSignalBlocker quiet(edt_pesquisar);
        edt_pesquisar->clear();
    }
    bool searched = false;
    guarded([this, &searched] {
        edt_pesquisarChange();
        searched = true;
    });
    edt_pesquisar->setFocus();
    // After a failed search the full list would fail the same way: one error box per showing.
    if (searched)
        openList(QStringLiteral("select nome,consulta from quorvi_consultas_sql order by nome"));
}

void TFConsultas::edt_pesquisarChange()
{
    QString pattern = QStringLiteral("%") + text::trimControl(edt_pesquisar->text()) + QStringLiteral("%");
    pattern.replace(u'\'', QStringLiteral("''"));
    // On a server that reads backslashes as escapes, a typed \' would end the literal.
    if (m_principal.FDConnection1.backslashEscapesInLiterals())
        pattern.replace(u'\\', QStringLiteral("\\\\"));
    const QString literal = u'\'' + pattern + u'\'';
    openList(QStringLiteral("select nome,consulta from quorvi_consultas_sql where upper(nome) like ") + literal
             + QStringLiteral(" order by nome"));
}

void TFConsultas::openList(const QString& sql)
{
    q_consultas_banco.close();
    q_consultas_banco.clearSql();
    q_consultas_banco.addSql(sql);
    q_consultas_banco.open();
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
    if (q_consultas_banco.currentRow() >= 0)
        DBGrid1DblClick();
}

void TFConsultas::DBGrid1KeyPress(QChar key)
{
    if (key.unicode() == 13)
        DBGrid1DblClick();
}

} // namespace planivo
