#include "product/editor/Editor.h"

bool Editor::checkAssets()
{
    // The sprite archives and their manifest are not part of this installation yet, so no
    // archive can pass the check.
    return false;
}
