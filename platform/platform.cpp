/*
 * Opens the file picker at the input box's folder; Path_Corrente is set before the picker opens,
 * so it changes even when nothing is chosen.
 */
#include "platform/platform.h"

#include "platform/text_rules.h"

namespace gal {

QString pickInInputFolder(FormControls &form, Platform &platform, QString &Path_Corrente, Pick pick)
{
    platform.messages.beep();
    const QString folder = folderPart(form.text(TextBox::txtPATH_RICERCA));
    Path_Corrente = folder;
    return platform.pickers.filePicker(pickerCaption(), folder, allFilesPattern(), allFilesPattern(), 1, pick);
}

}  // namespace gal
