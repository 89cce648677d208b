#pragma once

#include "form_controls.h"
#include "platform.h"
#include "shared_state.h"

namespace gal {

// The build of the site: the page, its album folders and the resource copies.
class BuildCommand {
public:
    BuildCommand(FormControls &form, SharedState &state, Platform &platform)
        : m_form(form), m_state(state), m_platform(platform) {}

    void Command1_Click();

private:
    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;
};

}  // namespace gal
