// A Yes/No confirmation box with a "don't ask again" check box, as used by the close question and
// the auto-answer question at exit. Main thread only; modal.
#pragma once

#include <QString>

class QWidget;

namespace mainform {

// Returns true for Yes. dontAskAgain gives the box's initial state and receives its final state
// whichever button was pressed.
bool AskWithDontAskAgain(QWidget* parent, const QString& question, bool& dontAskAgain);

} // namespace mainform
