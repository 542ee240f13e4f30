import { useEffect, useState } from 'react';
import { ignore, useBridge } from './bridge/index.js';
import { BrandPanel } from './components/BrandPanel.jsx';
import { DoneScreen } from './components/DoneScreen.jsx';
import { ErrorScreen } from './components/ErrorScreen.jsx';
import { InstallingScreen } from './components/InstallingScreen.jsx';
import { TitleBar } from './components/TitleBar.jsx';
import { WelcomeScreen } from './components/WelcomeScreen.jsx';
import { isUpdate } from './update-mode.js';

// The folder of an existing installation; nothing asks the program about it.
function installedLocation(path) {
  return { path, free: null, writable: true };
}

export function SetupPage() {
  const bridge = useBridge();
  const [info, setInfo] = useState(null);
  const [location, setLocation] = useState(null);
  const [desktop, setDesktop] = useState(true);
  const [autostart, setAutostart] = useState(true);
  const [screen, setScreen] = useState('welcome');
  const [progress, setProgress] = useState(null);
  const [error, setError] = useState('');

  useEffect(() => {
    bridge.info().then((answer) => {
      setInfo(answer);
      setLocation(isUpdate(answer) ? installedLocation(answer.installed) : answer.system);
    }, ignore);
    // A refused subscription only means that no progress arrives.
    const subscription = bridge.onProgress(setProgress).catch(ignore);
    return () => {
      subscription.then((remove) => remove?.()).catch(ignore);
    };
  }, [bridge]);

  const onInstall = () => {
    if (location == null) {
      return;
    }
    setScreen('installing');
    setProgress({ stage: 'download', done: 0, total: 0 });
    bridge.install(location.path, desktop).then(
      () => setScreen('done'),
      (reason) => {
        setError(String(reason));
        setScreen('error');
      },
    );
  };

  const onRetry = () => {
    setError('');
    setScreen('welcome');
  };

  const onLaunch = () => {
    bridge.launch(location.path, autostart).catch(ignore);
  };

  return (
    <div className="setup">
      <BrandPanel />
      <section className="screen-area">
        {screen === 'welcome' && (
          <WelcomeScreen
            info={info}
            location={location}
            setLocation={setLocation}
            desktop={desktop}
            setDesktop={setDesktop}
            autostart={autostart}
            setAutostart={setAutostart}
            onInstall={onInstall}
          />
        )}
        {screen === 'installing' && <InstallingScreen progress={progress} update={isUpdate(info)} />}
        {screen === 'done' && location != null && <DoneScreen onLaunch={onLaunch} />}
        {screen === 'error' && <ErrorScreen error={error} onRetry={onRetry} />}
      </section>
      <TitleBar />
    </div>
  );
}
