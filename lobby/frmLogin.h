#pragma once

// The login dialog: a small window of its own asking for the player's name and password, with a
// button that opens the registration page. It runs modal on the message boxes' host.

#include <cstdint>
#include <memory>
#include <string>

#include "lobby/PlainControls.h"
#include "sprites/MessageBox.h"
#include "sprites/Sprites.h"

namespace morvek {

class VEditSprite;
class VGameBase;
class VLabelSprite;

constexpr char kLoginCaption[] = "Morvek -- 登陆";
constexpr int32_t kLoginClientWidth = 256;
constexpr int32_t kLoginClientHeight = 125;

class TfrmLogin {
public:
    explicit TfrmLogin(const TMessageBoxHost& Host);
    // The sprites first, then the screen, then the window.
    ~TfrmLogin();
    TfrmLogin(const TfrmLogin&) = delete;
    TfrmLogin& operator=(const TfrmLogin&) = delete;

    // Centres the window, shows it modal and dispatches until OK, Cancel or a close: the result
    // flag (false also when the loop was told to quit).
    bool ShowModal();
    bool GetResult() const { return Result; }

    // OK only with both fields filled in; otherwise nothing happens.
    void OkClick(AbstractSprite* Sender);
    void CancelClick(AbstractSprite* Sender);
    // The registration page, when one is configured; the dialog stays open, its focus back where it
    // was before the button took it by a press (a button reached by the keyboard keeps it).
    void RegistClick(AbstractSprite* Sender);

    platform::Window& GetWindow() { return *Window; }
    VGameBase& GetGame() { return *Game; }

    VLabelSprite* lblName = nullptr;
    VLabelSprite* lblPassword = nullptr;
    VEditSprite* edtName = nullptr;
    VEditSprite* edtPassword = nullptr;
    VPlainButtonSprite* btnOK = nullptr;
    VPlainButtonSprite* btnCancel = nullptr;
    VPlainButtonSprite* btnRegist = nullptr;

private:
    void CreateSprites();
    // An edit that takes the focus selects its whole text, as the platform's edit boxes do.
    void EditFocused(AbstractSprite* Sender);
    void RegistEntered(AbstractSprite* Sender);
    void FormProcedure(platform::Message& Message);
    void EngineKeyPress(VSpriteEngine* Sender, char& Key);
    void Close(bool Value);

    TMessageBoxHost Host;
    std::unique_ptr<platform::Window> Window;
    std::unique_ptr<AbstractScreen> Screen;
    std::unique_ptr<VGameBase> Game;
    bool Result = false;
    bool Closed = false;
    // Where the focus goes once the registration page has been opened.
    AbstractSprite* PageReturnFocus = nullptr;
};

// The open dialog (while its nested loop runs), null when none is.
TfrmLogin* ActiveLoginDialog();

// The dialog as the login asks for it: the name preset, the texts of both edits on OK.
bool ShowLoginDialog(const std::string& PresetName, std::string& User, std::string& Password);
// Makes the login use this dialog; the program entry calls it once at start-up.
void InstallLoginDialog();

}  // namespace morvek
