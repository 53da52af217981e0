#include "VxWizard.h"

#include "VxComUtil.h"

namespace {
[[noreturn]] void NotAvailable(const char *operation)
{
    throw EOleSysError(E_NOTIMPL, QStringLiteral("%1 is not available: this build of the control has no wizard")
                                      .arg(QLatin1String(operation)));
}
} // namespace

void TVxWizard::ShowWizard() { NotAvailable("ShowWizard"); }
void TVxWizard::OpenScript() { NotAvailable("OpenScript"); }
void TVxWizard::Execute() { NotAvailable("Execute"); }
void TVxWizard::SetScript(const QString &) { NotAvailable("SetScript"); }
QString TVxWizard::GetScript() { NotAvailable("GetScript"); }
void TVxWizard::LoadFromFile(const QString &) { NotAvailable("LoadFromFile"); }
void TVxWizard::SaveToFile(const QString &) { NotAvailable("SaveToFile"); }
void TVxWizard::ShowAboutBox() { NotAvailable("AboutBox"); }
