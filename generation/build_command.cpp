#include "build_command.h"

namespace gal {

void BuildCommand::Command1_Click() {}

}  // namespace gal
