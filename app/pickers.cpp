/*
 * Lets the user point at a file and uses only its folder, for the input or for the output page,
 * and opens the finished page. Both pickers leave their text box alone when nothing is picked, and
 * both keep the folder in Path_Corrente.
 */
#include "app/pickers.h"

#include "platform/text_rules.h"

namespace gal {

void folderPicker(FormControls &form, SharedState &state, Platform &platform)
{
    QString picked = pickInInputFolder(form, platform, state.Path_Corrente, Pick::FileOrFolder);
    platform.events.process();
    picked = trimBlanks(picked);
    if (picked.isEmpty())
        return;
    const QString pickedFolder = folderPart(picked);
    if (!trimBlanks(pickedFolder).isEmpty()) {
        form.setText(TextBox::txtPATH_RICERCA, pickedFolder);
        state.Path_Corrente = pickedFolder;
    } else {
        // A pick without a folder part puts the current folder back in the box.
        form.setText(TextBox::txtPATH_RICERCA, state.Path_Corrente);
    }
}

void outputPicker(FormControls &form, SharedState &state, Platform &platform)
{
    platform.messages.beep();
    // Stored before the dialog opens, so it stays the current folder even when nothing is picked.
    state.Path_Corrente = platform.fs.programFolder() + u'/';
    QString picked = platform.pickers.fileDialog(state.Path_Corrente, allFilesPattern(), allFilesPattern());
    platform.events.process();
    picked = trimBlanks(picked);
    if (picked.isEmpty())
        return;
    const QString pickedFolder = folderPart(picked);
    if (!trimBlanks(pickedFolder).isEmpty())
        state.Path_Corrente = pickedFolder;
    // With "/old/index.htm" in the box and a file picked in "/new/", the box becomes
    // "/new/index.htm".
    form.setText(TextBox::txtNOME_FILE_HTM, state.Path_Corrente + fileNamePart(form.text(TextBox::txtNOME_FILE_HTM)));
}

void resultViewer(const SharedState &state, Platform &platform)
{
    if (trimBlanks(state.Nome_Pagina).isEmpty())
        return;
    platform.viewer.open(state.Path_Output + state.Nome_Pagina);
}

}  // namespace gal
