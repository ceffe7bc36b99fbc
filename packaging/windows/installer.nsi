; The Windows installer (NSIS, 64-bit): the VST3 bundle into the VST3 folder,
; the Standalone and vexil.exe into the program folder with a Start-menu entry,
; and an uninstaller listed in Windows' installed programs. For all users by
; default; /CURRENTUSER installs for the current user only, without
; administrator rights. /S installs silently; the uninstaller takes /S too.
;   makensis -DVERSION=0.1.0 -DSTAGE=folder -DOUTFILE=setup.exe installer.nsi

!ifndef VERSION | STAGE | OUTFILE
  !error "usage: makensis -DVERSION=... -DSTAGE=... -DOUTFILE=... installer.nsi"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
Name "ZK Vexil ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel highest
InstallDir "$PROGRAMFILES64\ZK Vexil"
ShowInstDetails show
ShowUninstDetails show

!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZK Vexil"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "ZK Vexil"
VIAddVersionKey "CompanyName" "Zakolm Audio"
VIAddVersionKey "FileDescription" "ZK Vexil installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GNU AGPL 3.0"

Var AllUsers
Var Vst3Dir

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The mode from the command line: all users, or /CURRENTUSER.
!macro ChooseMode un
Function ${un}ChooseMode
    SetRegView 64
    StrCpy $AllUsers 1
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
        StrCpy $Vst3Dir "$COMMONFILES64\VST3"
    ${Else}
        SetShellVarContext current
        ; Steinberg's folder for one user's VST3 plug-ins.
        StrCpy $Vst3Dir "$LOCALAPPDATA\Programs\Common\VST3"
    ${EndIf}
FunctionEnd
!macroend
!insertmacro ChooseMode ""
!insertmacro ChooseMode "un."

Function .onInit
    Call ChooseMode
    ; /D= names the program folder; otherwise a user's goes under their own Programs.
    ${If} $AllUsers == 0
    ${AndIf} $INSTDIR == "$PROGRAMFILES64\ZK Vexil"
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\ZK Vexil"
    ${EndIf}
FunctionEnd

Section "ZK Vexil"
    SetOutPath "$INSTDIR"
    File "${STAGE}\ZK Vexil.exe"
    File "${STAGE}\vexil.exe"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\README.txt"
    SetOutPath "$Vst3Dir"
    File /r "${STAGE}\VST3\ZK Vexil.vst3"

    CreateDirectory "$SMPROGRAMS\ZK Vexil"
    CreateShortcut "$SMPROGRAMS\ZK Vexil\ZK Vexil.lnk" "$INSTDIR\ZK Vexil.exe"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ${If} $AllUsers == 1
        StrCpy $R0 ""
    ${Else}
        StrCpy $R0 " /CURRENTUSER"
    ${EndIf}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "ZK Vexil"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Zakolm Audio"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ZK Vexil.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"$R0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S$R0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Vst3Folder" "$Vst3Dir"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    Call un.ChooseMode
FunctionEnd

Section "Uninstall"
    ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "Vst3Folder"
    ${If} $R0 != ""
        StrCpy $Vst3Dir $R0
    ${EndIf}
    RMDir /r "$Vst3Dir\ZK Vexil.vst3"
    RMDir "$Vst3Dir" ; only when no other plug-in is left in it

    Delete "$SMPROGRAMS\ZK Vexil\ZK Vexil.lnk"
    RMDir "$SMPROGRAMS\ZK Vexil"

    Delete "$INSTDIR\ZK Vexil.exe"
    Delete "$INSTDIR\vexil.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ${If} $AllUsers == 0
        ; The per-user folders the installer may have made, when nothing else is in them.
        RMDir "$LOCALAPPDATA\Programs\Common"
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}

    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
