#include "kiv/platform/forms/Form.h"

#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/PropertyTable.h"

namespace kiv {

KIV_PROPERTIES(TForm, P) {}

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {}

TForm::~TForm()
{
    // The components go while the handlers they may still call exist.
    DestroyComponents();
}

QStringList TForm::LoadFromFile(const QString& FileName, const TReadOptions& Options)
{
    return ReadComponentFile(FileName, *this, Options);
}

void TForm::SaveToFile(const QString& FileName)
{
    WriteComponentFile(FileName, *this);
}

} // namespace kiv
