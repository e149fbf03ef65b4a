<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LoginWidget</name>
    <message>
        <location filename="../login_widget.cpp" line="+165"/>
        <source>Authentication Success</source>
        <translation>Autenticação bem-sucedida</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Getting QR code now</source>
        <translation>Obtendo código QR</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Login with WeChat</source>
        <translation>Entrar com o WeChat</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Network Connection Failure</source>
        <translation>Falha na conexão de rede</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please check the network connection status, or use other ways to log in</source>
        <translation>Verifique o status da conexão de rede ou use outra forma de entrar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server access is abnormal, please refresh and try again</source>
        <translation>Erro ao acessar o servidor, atualize e tente novamente</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to get QR code, please refresh and try again</source>
        <translation>Falha ao obter o código QR, atualize e tente novamente</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to the local account</source>
        <translation>O YRA ID não está vinculado à conta local</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>YRA ID is not bound to WeChat</source>
        <translation>O YRA ID não está vinculado ao WeChat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, WeChat does not match</source>
        <translation>Falha na verificação, o WeChat não corresponde</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Verification failed, please refresh and try again</source>
        <translation>Falha na verificação, atualize e tente novamente</translation>
    </message>
</context>
<context>
    <name>QrStateFrame</name>
    <message>
        <location filename="../qr_state_frame_accessible.cpp" line="+20"/>
        <source>WeChat login QR code</source>
        <translation>Código QR de login do WeChat</translation>
    </message>
    <message>
        <location filename="../refresh_button_accessible.cpp" line="+43"/>
        <source>Refresh QR code</source>
        <translation>Atualizar código QR</translation>
    </message>
</context>
</TS>
