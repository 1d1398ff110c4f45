; Installer of Zarvex Interface, built by packaging/make-dist.sh with Debian's
; makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=4.02 -DSTAGE=<folder> -DLISTS=<folder>
;            -DICON=<ico> -DOUTFILE=<exe> zarvex.nsi
; STAGE holds the release files; LISTS the two lists make-dist.sh writes from
; packaging/files.txt: files.nsh (File lines) and unfiles.nsh (Delete lines).
;
; Per-user by default, into %LOCALAPPDATA%\Programs, with no administrator
; rights; per-machine (Program Files, all users' Start menu, the machine's
; Run key) on request. The program itself always runs as the signed-in user,
; never with the installer's rights (see OpenAsUser).
; Command line: /S silent, /D=FOLDER (last), /ALLUSERS per-machine,
; /NOSTART without the "start with Windows" entry. The uninstaller takes /S
; and /PURGE (also remove the settings and the support log; a silent uninstall
; keeps them). A per-machine uninstall without an administrator asks about
; the settings first, starts itself elevated (/ELEVATED) and waits; the purge
; is then done by the first copy, for the user who started it.
;
; A per-machine install without an administrator starts the installer again
; elevated, with the options it was given and /ELEVATED, and waits for it.
; The elevated copy may run as another account (an administrator's password
; given for a standard user), so it leaves the per-user part alone: once it
; has ended, the first copy, still the user who started it, writes that
; user's language value and removes that user's old Run entry.
;
; The adapter's D2XX driver is not part of the package: the welcome page
; says where it comes from.
;
; Installed in English for a user without settings, it writes the program's
; per-user value Language="en" (see EnglishForANewUser).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh

!define APP "Zarvex Interface"
!define EXE "zarvex.exe"
!define PUBLISHER "Velmora"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvex Interface"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Velmora\Zarvex Adapter"
; The program's main window, by class and caption together, so that no other
; program's window of the same class is ever closed.
!define MAIN_CLASS "TForm1"
!define MAIN_CAPTION "Настройка Zarvex interface"
!define USER_DIR "$LOCALAPPDATA\Programs\${APP}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${USER_DIR}"
BrandingText "${APP} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "4.2.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT licence"

Var AllUsers   ; 1: per-machine
Var DirGiven   ; 1: /D= named the folder
Var NoStart    ; 1: /NOSTART
Var Elevated   ; 1: the copy started elevated for a per-machine install (/ELEVATED)
Var Purge      ; 1: uninstall removes the settings too
Var ModeUser
Var ModeAll
Var OldDir     ; where an earlier per-machine install went, before this one
Var AutostartText  ; the component page's words for "start with Windows", by mode

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION OpenGuide
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(ShowGuide)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString WelcomeText ${LANG_ENGLISH} "This installs ${APP} ${VERSION}, the tray program that joins this PC to the car's head unit through the Zarvex USB adapter.$\r$\n$\r$\nThe adapter needs the D2XX driver (FTD2XX.DLL) of its USB chip's maker, FTDI. It is not part of this package: download it from FTDI's website (ftdichip.com, Drivers, D2XX Drivers) and install it before you plug the adapter in. Without it the program runs, but sees no adapter.$\r$\n$\r$\nThe program's interface is in English or Russian (chosen on its About tab); the user guide explains every caption."
LangString WelcomeText ${LANG_RUSSIAN} "Будет установлена программа ${APP} ${VERSION}: она работает в области уведомлений и соединяет компьютер с головным устройством автомобиля через USB-адаптер Zarvex.$\r$\n$\r$\nДля адаптера нужен драйвер D2XX (FTD2XX.DLL) производителя его USB-микросхемы, FTDI. Он не входит в эту установку: скачайте его с сайта FTDI (ftdichip.com, раздел Drivers, D2XX Drivers) и установите до подключения адаптера. Без драйвера программа запускается, но адаптера не видит."
LangString ShowGuide ${LANG_ENGLISH} "Open the user guide"
LangString ShowGuide ${LANG_RUSSIAN} "Открыть руководство пользователя"
LangString ModeTitle ${LANG_ENGLISH} "Who is it for?"
LangString ModeTitle ${LANG_RUSSIAN} "Для кого установить?"
LangString ModeSub ${LANG_ENGLISH} "Install for yourself, or for everyone who uses this computer."
LangString ModeSub ${LANG_RUSSIAN} "Только для вас или для всех, кто работает на этом компьютере."
LangString ModeUserText ${LANG_ENGLISH} "Just for me (no administrator rights needed)"
LangString ModeUserText ${LANG_RUSSIAN} "Только для меня (права администратора не нужны)"
LangString ModeAllText ${LANG_ENGLISH} "For all users of this computer (needs administrator rights)"
LangString ModeAllText ${LANG_RUSSIAN} "Для всех пользователей компьютера (нужны права администратора)"
LangString NeedAdmin ${LANG_ENGLISH} "Installing for all users needs administrator rights."
LangString NeedAdmin ${LANG_RUSSIAN} "Для установки для всех пользователей нужны права администратора."
LangString AutostartName ${LANG_ENGLISH} "Start with Windows"
LangString AutostartName ${LANG_RUSSIAN} "Запускать вместе с Windows"
LangString ProgramText ${LANG_ENGLISH} "The tray program, the sample client (zarvex-client.exe), the converter of drive recordings for Wireshark (zxrec-pcapng.exe, zarvex.lua), the user guide, the client protocol and a Start menu folder. Always installed."
LangString ProgramText ${LANG_RUSSIAN} "Программа, пример клиента (zarvex-client.exe), преобразователь записей поездок для Wireshark (zxrec-pcapng.exe, zarvex.lua), руководство, описание протокола клиентов и папка в меню «Пуск». Ставится всегда."
LangString AutostartUserText ${LANG_ENGLISH} "Starts the program in the notification area whenever you sign in to Windows (your Run key), as a car PC needs."
LangString AutostartUserText ${LANG_RUSSIAN} "Программа запускается в области уведомлений при каждом вашем входе в Windows (ваш раздел Run), как нужно в машине."
LangString AutostartAllText ${LANG_ENGLISH} "Starts the program in the notification area whenever anyone signs in to Windows (the computer's Run key), as a car PC needs."
LangString AutostartAllText ${LANG_RUSSIAN} "Программа запускается в области уведомлений при входе в Windows любого пользователя (раздел Run компьютера), как нужно в машине."
LangString GuideLink ${LANG_ENGLISH} "User guide"
LangString GuideLink ${LANG_RUSSIAN} "Руководство пользователя"
LangString StillRunning ${LANG_ENGLISH} "${APP} is still running and could not be ended. End it from its tray menu and try again."
LangString StillRunning ${LANG_RUSSIAN} "Программа ${APP} ещё работает, и её не удалось завершить. Завершите её из меню в области уведомлений и повторите."
LangString AskSettings ${LANG_ENGLISH} "Also remove the program's settings (key bindings, calibration) and its support log?$\r$\nAnswer No to keep them for a later installation."
LangString AskSettings ${LANG_RUSSIAN} "Удалить и настройки программы (назначения кнопок, юстировку), и её журнал?$\r$\nОтветьте «Нет», чтобы сохранить их для следующей установки."

; Ends a running copy as its tray menu's exit would: WM_CLOSE to its main
; window. Then waits until the program file can be written, which on Windows
; is once the process has gone. Error flag set when it did not end.
!macro StopRunning un
Function ${un}StopRunning
  Push $0
  Push $1
  Push $2
  ClearErrors
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${MAIN_CLASS}" "${MAIN_CAPTION}"
    ${If} $0 = 0
      ${ExitDo}
    ${EndIf}
    ${If} $1 = 0
      DetailPrint "Ending the running ${APP}"
    ${EndIf}
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    Sleep 100
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 100
  ${If} $1 >= 100
    SetErrors
  ${ElseIf} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $1 0
    ${Do}
      ClearErrors
      FileOpen $2 "$INSTDIR\${EXE}" a
      ${IfNot} ${Errors}
        FileClose $2
        ${ExitDo}
      ${EndIf}
      Sleep 100
      IntOp $1 $1 + 1
    ${LoopUntil} $1 >= 100
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro StopRunning ""
!insertmacro StopRunning "un."

Function ModePage
  ; Chosen already in the copy that started this one.
  ${If} $Elevated = 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeSub)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "$(ModeUserText)"
  Pop $ModeUser
  ${NSD_CreateRadioButton} 0 30u 100% 12u "$(ModeAllText)"
  Pop $ModeAll
  ${If} $AllUsers = 1
    ${NSD_Check} $ModeAll
  ${Else}
    ${NSD_Check} $ModeUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAll $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
FunctionEnd

Section "${APP}" SecProgram
  SectionIn RO
  ReadRegStr $OldDir HKLM "${UNINST_KEY}" "InstallLocation"
  Call StopRunning
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$(StillRunning)" /SD IDOK
    Abort
  ${EndIf}
  !include "${LISTS}/files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${APP}"
  CreateShortcut "$SMPROGRAMS\${APP}\${APP}.lnk" "$INSTDIR\${EXE}"
  CreateShortcut "$SMPROGRAMS\${APP}\$(GuideLink).lnk" "$INSTDIR\user-guide.html"

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0
  ${If} $Elevated = 0
    Call EnglishForANewUser
  ${EndIf}
SectionEnd

; Installed in English for a user the program has never kept settings for:
; its interface starts in English too, whatever the display language. A
; user's own settings, an earlier choice among them, are never touched; the
; program reads and writes the value itself from then on.
Function EnglishForANewUser
  ${If} $LANGUAGE = ${LANG_ENGLISH}
    ClearErrors
    EnumRegValue $0 HKCU "${SETTINGS_KEY}" 0
    ${If} $0 == ""
      WriteRegStr HKCU "${SETTINGS_KEY}" "Language" "en"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Removes the Run entry under ROOT if it starts the program in DIR: an entry
; pointed elsewhere since is someone else's.
!macro DeleteOwnRun ROOT DIR
  ReadRegStr $0 ${ROOT} "${RUN_KEY}" "${APP}"
  ${If} $0 == '"${DIR}\${EXE}"'
    DeleteRegValue ${ROOT} "${RUN_KEY}" "${APP}"
  ${EndIf}
!macroend

; The Run key of the install's kind (SHCTX): the machine's for all users, so
; the program starts for whoever signs in, else the current user's.
Section "$(AutostartName)" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "${APP}" '"$INSTDIR\${EXE}"'
SectionEnd

Section "-Autostart off"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue SHCTX "${RUN_KEY}" "${APP}"
  ${EndIf}
  ${If} $AllUsers = 1
  ${AndIf} $Elevated = 0
    Call UserRunCleanUp
  ${EndIf}
SectionEnd

; Per-machine installs of 4.02 before this one wrote the installing user's
; Run entry; with the machine's beside it the program would be started twice
; at that user's sign-in.
Function UserRunCleanUp
  !insertmacro DeleteOwnRun HKCU "$INSTDIR"
  ${If} $OldDir != ""
    !insertmacro DeleteOwnRun HKCU "$OldDir"
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(ProgramText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "$AutostartText"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Starts a program or opens a document (the path on the stack) as the user
; who is signed in. A per-machine install runs elevated, and what it started
; itself would be elevated too: its window then takes no messages from the
; user's own programs (a client program, the shell's "TaskbarCreated"), and a
; user elevated with another account's password would get that account's
; settings. The shell runs as the signed-in user: asked to open the file, the
; running explorer does so in its own process, with the user's rights.
Function OpenAsUser
  Exch $0
  ${If} $AllUsers = 1
    Exec '"$WINDIR\explorer.exe" "$0"'
  ${Else}
    ExecShell "open" "$0"
  ${EndIf}
  Pop $0
FunctionEnd

Function StartProgram
  Push "$INSTDIR\${EXE}"
  Call OpenAsUser
FunctionEnd

Function OpenGuide
  Push "$INSTDIR\user-guide.html"
  Call OpenAsUser
FunctionEnd

; Explorer hands a file to the running shell only when it is the shell (the
; taskbar, Shell_TrayWnd, is its window). Under another shell an explorer
; started from here would itself run elevated, so a per-machine install then
; offers neither start: the Start menu entry and the next sign-in do it.
Function FinishShow
  ${If} $AllUsers = 1
    FindWindow $0 "Shell_TrayWnd"
    ${If} $0 = 0
      SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
      ShowWindow $mui.FinishPage.Run ${SW_HIDE}
      SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_UNCHECKED} 0
      ShowWindow $mui.FinishPage.ShowReadme ${SW_HIDE}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $AllUsers 0
  StrCpy $DirGiven 0
  StrCpy $NoStart 0
  StrCpy $Elevated 0
  ${If} $INSTDIR != "${USER_DIR}"
    StrCpy $DirGiven 1
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOSTART" $R1
  ${IfNot} ${Errors}
    StrCpy $NoStart 1
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  Call ApplyMode
FunctionEnd

; The elevated copy gets what this one was given (/D= last, as it must be),
; and this copy, as the user who started it, does that user's part once the
; per-machine install is in place.
Function RestartElevated
  ReadRegStr $OldDir HKLM "${UNINST_KEY}" "InstallLocation"
  StrCpy $1 "/ALLUSERS /ELEVATED"
  ${If} $NoStart = 1
    StrCpy $1 "$1 /NOSTART"
  ${EndIf}
  ${If} $DirGiven = 1
    StrCpy $1 "$1 /D=$INSTDIR"
  ${EndIf}
  HideWindow
  ClearErrors
  ExecShellWait "runas" "$EXEPATH" "$1"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$(NeedAdmin)"
    Return
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${EXE}"
    StrCpy $INSTDIR $0
    Call UserRunCleanUp
    Call EnglishForANewUser
  ${EndIf}
FunctionEnd

; Per-machine needs an administrator: without one the installer starts
; itself again elevated (the system asks), waits for it and ends.
Function ApplyMode
  ${If} $AllUsers = 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
      ${If} ${Silent}
        SetErrorLevel 740
        Quit
      ${EndIf}
      ; A copy started elevated that still is not (no UAC to ask) must not
      ; start yet another one.
      ${If} $Elevated = 1
        MessageBox MB_ICONSTOP "$(NeedAdmin)"
      ${Else}
        Call RestartElevated
      ${EndIf}
      Quit
    ${EndIf}
    SetShellVarContext all
    StrCpy $AutostartText "$(AutostartAllText)"
    ${If} $DirGiven = 0
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    StrCpy $AutostartText "$(AutostartUserText)"
    ${If} $DirGiven = 0
      StrCpy $INSTDIR "${USER_DIR}"
    ${EndIf}
  ${EndIf}
FunctionEnd

; The settings and the support log of the user this copy runs as.
!macro PurgeUserSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Velmora"
  ; The support log is the current user's, whichever kind of install this was.
  SetShellVarContext current
  Delete "$LOCALAPPDATA\${APP}\zarvex.log"
  Delete "$LOCALAPPDATA\${APP}\zarvex.log.old"
  RMDir "$LOCALAPPDATA\${APP}"
!macroend

Function un.onInit
  StrCpy $AllUsers 0
  StrCpy $Purge 0
  StrCpy $Elevated 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    StrCpy $Purge 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  ; A per-machine install is the one the machine's list names with this folder.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    SetShellVarContext all
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
      ${If} ${Silent}
        SetErrorLevel 740
        Quit
      ${EndIf}
      ${If} $Elevated = 1
        MessageBox MB_ICONSTOP "$(NeedAdmin)"
      ${Else}
        Call un.RestartElevated
      ${EndIf}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; The elevated copy may run as another account (an administrator's password
; given for a standard user), so the settings question is asked here and the
; purge is this copy's, for the user who started the uninstall, once the
; elevated copy has removed the install. The elevated copy is this very file
; (the uninstaller's copy in this user's temporary folder) run in place with
; _?=, so that it does not copy itself again and end at once: waiting for it
; then waits for the uninstall.
Function un.RestartElevated
  ${If} $Purge = 0
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskSettings)" IDNO keep
    StrCpy $Purge 1
    keep:
  ${EndIf}
  HideWindow
  ClearErrors
  ExecShellWait "runas" "$EXEPATH" "/ELEVATED _?=$INSTDIR"
  ${If} ${Errors}
    Return
  ${EndIf}
  ; Refused, cancelled or stopped by a running copy: the install is still
  ; there, and so stays everything of the user's.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Return
  ${EndIf}
  !insertmacro DeleteOwnRun HKCU "$INSTDIR"
  ${If} $Purge = 1
    !insertmacro PurgeUserSettings
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.StopRunning
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$(StillRunning)" /SD IDOK
    Abort
  ${EndIf}
  !include "${LISTS}/unfiles.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${APP}\${APP}.lnk"
  ; Both languages' names: the uninstaller may run in another language.
  Delete "$SMPROGRAMS\${APP}\User guide.lnk"
  Delete "$SMPROGRAMS\${APP}\Руководство пользователя.lnk"
  RMDir "$SMPROGRAMS\${APP}"

  ; Only our own entries: the value may have been pointed elsewhere since. The
  ; machine's for a per-machine install, and the user's, which an earlier
  ; per-machine install may have left.
  ${If} $AllUsers = 1
    !insertmacro DeleteOwnRun HKLM "$INSTDIR"
  ${EndIf}
  !insertmacro DeleteOwnRun HKCU "$INSTDIR"
  DeleteRegKey SHCTX "${UNINST_KEY}"

  ; The copy elevated for another user leaves the question and the purge to
  ; the copy that started it (un.RestartElevated).
  ${If} $Purge = 0
  ${AndIf} $Elevated = 0
  ${AndIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskSettings)" IDNO keep
    StrCpy $Purge 1
    keep:
  ${EndIf}
  ${If} $Purge = 1
  ${AndIf} $Elevated = 0
    !insertmacro PurgeUserSettings
  ${EndIf}
SectionEnd
