<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>LoginWidget</name>
    <message>
        <location filename="../login_widget.cpp" line="+165"/>
        <source>Authentication Success</source>
        <translation>Autenticazione riuscita</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Getting QR code now</source>
        <translation>Recupero del codice QR in corso</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login with WeChat</source>
        <translation>Accedi con WeChat</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Network Connection Failure</source>
        <translation>Errore di connessione di rete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please check the network connection status, or use other ways to log in</source>
        <translation>Controlla lo stato della connessione di rete o usa un altro metodo di accesso</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server access is abnormal, please refresh and try again</source>
        <translation>Errore di accesso al server, aggiorna e riprova</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to get QR code, please refresh and try again</source>
        <translation>Impossibile ottenere il codice QR, aggiorna e riprova</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to the local account</source>
        <translation>YRA ID non associato all&apos;account locale</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to WeChat</source>
        <translation>YRA ID non associato a WeChat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, WeChat does not match</source>
        <translation>Verifica non riuscita, WeChat non corrisponde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, please refresh and try again</source>
        <translation>Verifica non riuscita, aggiorna e riprova</translation>
    </message>
</context>
<context>
    <name>QrStateFrame</name>
    <message>
        <location filename="../qr_state_frame_accessible.cpp" line="+20"/>
        <source>WeChat login QR code</source>
        <translation>Codice QR di accesso WeChat</translation>
    </message>
    <message>
        <location filename="../refresh_button_accessible.cpp" line="+43"/>
        <source>Refresh QR code</source>
        <translation>Aggiorna codice QR</translation>
    </message>
</context>
</TS>
