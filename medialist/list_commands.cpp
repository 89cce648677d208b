#include "list_commands.h"

namespace gal {

void ListCommands::Legge_Dir(const QString &) {}
void ListCommands::cmdCONFERMA_Click() {}
void ListCommands::cmdIns_File_Click() {}
void ListCommands::cmdCANC_FILE_Click() {}
void ListCommands::Command2_Click() {}
void ListCommands::Option3_Click(int) {}

}  // namespace gal
