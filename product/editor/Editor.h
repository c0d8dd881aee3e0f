#pragma once

/** The product editor's side of the installation: the check of its sprite archives in the
    system folder's "assets_box". */
class Editor
{
public:
    /** True when every sprite archive of the product editor is installed intact. Message
        thread. */
    static bool checkAssets();

private:
    Editor() = delete;
};
