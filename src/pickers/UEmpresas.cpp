/*
 * The company picker dialog fills the main window's company code and name from a list of
 * companies. The query is set once in the constructor and run again on each showing. A double
 * click or Enter copies the current row's code and name into the main window and then closes the
 * picker.
 */
#include "pickers/UEmpresas.h"

#include "app/DataGrid.h"
#include "app/Fonts.h"
#include "app/Guard.h"
#include "app/Hints.h"
#include "app/UPrincipal.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace planivo {

TFEmpresa::TFEmpresa(TFPrinc& principal)
    : PickerDialog(&principal),
      q_empresa(QStringLiteral("q_empresa"), principal.FDConnection1, ResultSet::FetchMode::Blocks),
      m_principal(principal)
{
    setObjectName(QStringLiteral("FEmpresa"));
    setWindowTitle(QStringLiteral("Selecionar Empresa"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(783, 355);
    setFont(tahoma(11));
    // The SQL text is added only once; FormShow just closes and reopens the result set, so each
    // showing reads the list afresh.
    q_empresa.addSql(QStringLiteral(
        "select empresa_codigo as codigo, empresa_fantasia as empresa from quorvi_empresa order by empresa_codigo"));

    dbGriEmpresa = new DataGrid(this);
    dbGriEmpresa->setObjectName(QStringLiteral("dbGriEmpresa"));
    setHint(dbGriEmpresa, QStringLiteral("Clique Duplo para selecionar"));
    dbGriEmpresa->setResultSetModel(&DSEmpresa);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dbGriEmpresa);

    connect(dbGriEmpresa, &DataGrid::doubleClickedAnywhere, this, handler(this, &TFEmpresa::dbGriEmpresaDblClick));
    connect(dbGriEmpresa, &DataGrid::characterKeyPressed, this,
            [this](QChar key) { guarded([&] { dbGriEmpresaKeyPress(key); }); });
}

void TFEmpresa::FormShow()
{
    // Closing first makes open run the query again rather than keep the rows from an earlier
    // showing.
    q_empresa.close();
    q_empresa.open();
}

void TFEmpresa::dbGriEmpresaDblClick()
{
    m_principal.edt_cod_empresa->setText(q_empresa.valueText(q_empresa.fieldIndex(QStringLiteral("codigo"))));
    m_principal.edt_nome_empresa->setText(q_empresa.valueText(q_empresa.fieldIndex(QStringLiteral("empresa"))));
    close();
}

void TFEmpresa::dbGriEmpresaKeyPress(QChar key)
{
    // Enter has the same effect as a double click and takes the current row.
    if (key.unicode() == 13)
        dbGriEmpresaDblClick();
}

} // namespace planivo
