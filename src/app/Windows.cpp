#include "app/Windows.h"

#include "app/UPrincipal.h"
#include "pickers/UConsultas.h"
#include "pickers/UEmpresas.h"

namespace planivo {

TFPrinc* FPrinc = nullptr;
TFConsultas* FConsultas = nullptr;
TFEmpresa* FEmpresa = nullptr;

void createWindows(int porta)
{
    FPrinc = new TFPrinc(porta);
    FConsultas = new TFConsultas(*FPrinc);
    FEmpresa = new TFEmpresa(*FPrinc);
}

void destroyWindows()
{
    // The pickers are children of the main window and go with it.
    delete FPrinc;
    FPrinc = nullptr;
    FConsultas = nullptr;
    FEmpresa = nullptr;
}

} // namespace planivo
