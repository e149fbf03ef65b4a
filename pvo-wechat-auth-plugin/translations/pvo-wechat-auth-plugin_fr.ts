<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>LoginWidget</name>
    <message>
        <location filename="../login_widget.cpp" line="+165"/>
        <source>Authentication Success</source>
        <translation>Authentification réussie</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Getting QR code now</source>
        <translation>Obtention du code QR en cours</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login with WeChat</source>
        <translation>Se connecter avec WeChat</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Network Connection Failure</source>
        <translation>Échec de la connexion réseau</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please check the network connection status, or use other ways to log in</source>
        <translation>Vérifiez l&apos;état de la connexion réseau ou utilisez un autre moyen de connexion</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server access is abnormal, please refresh and try again</source>
        <translation>Erreur d&apos;accès au serveur, veuillez actualiser et réessayer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to get QR code, please refresh and try again</source>
        <translation>Impossible d&apos;obtenir le code QR, veuillez actualiser et réessayer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to the local account</source>
        <translation>Le YRA ID n&apos;est pas lié au compte local</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to WeChat</source>
        <translation>Le YRA ID n&apos;est pas lié à WeChat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, WeChat does not match</source>
        <translation>Échec de la vérification, WeChat ne correspond pas</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, please refresh and try again</source>
        <translation>Échec de la vérification, veuillez actualiser et réessayer</translation>
    </message>
</context>
<context>
    <name>QrStateFrame</name>
    <message>
        <location filename="../qr_state_frame_accessible.cpp" line="+20"/>
        <source>WeChat login QR code</source>
        <translation>Code QR de connexion WeChat</translation>
    </message>
    <message>
        <location filename="../refresh_button_accessible.cpp" line="+43"/>
        <source>Refresh QR code</source>
        <translation>Actualiser le code QR</translation>
    </message>
</context>
</TS>
