import { Check, RefreshCw, Usb } from 'lucide-react';
import { useEffect, useState } from 'react';
import { apiObject, errorText } from '../api/client';
import type { MyBillPrinter } from '../api/contract/bills';
import { kestaPrint, kestaPrinters, kestaSettings, saveKestaSettings, type KestaSettingsView, type LocalPrinter, type PrinterKind, type PrinterMode } from '../api/kesta';
import { cashierThemes, type CashierThemeId } from '../cashier/themes';
import { Dialog } from '../ui/Dialog';
import { rememberChoice } from './chain';
import { mainPrinterHint, pickPrinter, PRINTER_KINDS, printerList, printerOptionLabel } from './printerChoice';
import './settings.css';

export interface SettingsDialogProps {
  theme: CashierThemeId;
  setTheme: (theme: CashierThemeId) => void;
  onClose: () => void;
}

interface Loaded {
  settings: KestaSettingsView | null;
  printers: LocalPrinter[];
  mainPrinter: MyBillPrinter | null;
}

/** "Settings" of this PC: where its bills print, and the signed-in user's theme. */
export function SettingsDialog({ theme, setTheme, onClose }: SettingsDialogProps) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [mode, setMode] = useState<PrinterMode>('main');
  const [printerName, setPrinterName] = useState('');
  const [printerKind, setPrinterKind] = useState<PrinterKind>('thermal');
  const [busy, setBusy] = useState(false);
  const [ok, setOk] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let open = true;
    void Promise.allSettled([kestaSettings(), kestaPrinters(), apiObject<MyBillPrinter>('GET', '/api/v1/bills/my-printer')]).then(([settings, printers, mine]) => {
      if (!open) return;
      const view = settings.status === 'fulfilled' ? settings.value : null;
      const list = printers.status === 'fulfilled' ? printerList(printers.value.printers) : [];
      rememberChoice(view);
      if (view) {
        setMode(view.billPrinter.mode === 'local' ? 'local' : 'main');
        setPrinterKind(view.billPrinter.printerKind);
        setPrinterName(pickPrinter(list, view.billPrinter.printerName));
      } else {
        // The defaults that stay on screen are not what this PC is set to: say so.
        setError(`This PC's printer setting could not be read: ${errorText((settings as PromiseRejectedResult).reason)}`);
      }
      setLoaded({
        settings: view,
        printers: list,
        mainPrinter: mine.status === 'fulfilled' ? mine.value : null,
      });
    });
    return () => {
      open = false;
    };
  }, []);

  const offered = loaded?.settings?.printingAvailable === true;
  const printers = loaded?.printers ?? [];
  const chosen = printers.find((p) => p.name === printerName);
  const blocked = busy || (mode === 'local' && !printerName);

  const refresh = async () => {
    setOk(null);
    try {
      const answer = await kestaPrinters();
      const list = printerList(answer.printers);
      setLoaded((current) => (current ? { ...current, printers: list } : current));
      setPrinterName((name) => pickPrinter(list, name));
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  /** Saves the edited choice; true when it was saved. */
  const save = async (withNote: boolean): Promise<boolean> => {
    setBusy(true);
    setOk(null);
    setError(null);
    try {
      const view = await saveKestaSettings({ mode, printerName: mode === 'local' ? printerName : '', printerKind });
      rememberChoice(view);
      setLoaded((current) => (current ? { ...current, settings: view } : current));
      if (withNote) {
        setOk(mode === 'local' ? `Saved. Bills from this PC print on "${printerName}".` : "Saved. Bills from this PC print on the main PC's printer.");
      }
      return true;
    } catch (failure) {
      setError(errorText(failure));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const testPrint = async () => {
    if (!(await save(false))) return;
    setBusy(true);
    try {
      await kestaPrint({ test: true });
      setOk(`A test page was sent to "${printerName}".`);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title="Settings" className="kesta-settings" onClose={onClose}>
      <section className="kesta-settings__section" aria-labelledby="kesta-bill-printer">
        <h3 id="kesta-bill-printer">Bill printer</h3>
        {!loaded ? (
          <p role="status" className="kesta-settings__hint">
            Reading this PC's printers…
          </p>
        ) : (
          <form
            className="kesta-settings__form"
            onSubmit={(event) => {
              event.preventDefault();
              if (!blocked) void save(true);
            }}
          >
            <label className="kesta-choice">
              <input type="radio" name="kesta-printer-mode" value="main" checked={mode === 'main'} onChange={() => setMode('main')} />
              <span className="kesta-choice__text">
                <span className="kesta-choice__label">Main PC's printer (default)</span>
                <span className="kesta-settings__hint">{mainPrinterHint(loaded.mainPrinter)}</span>
              </span>
            </label>
            <label className={`kesta-choice${offered ? '' : ' kesta-choice--disabled'}`}>
              <input type="radio" name="kesta-printer-mode" value="local" checked={mode === 'local'} disabled={!offered} onChange={() => setMode('local')} />
              <span className="kesta-choice__text">
                <span className="kesta-choice__label">A printer on this PC</span>
                <span className="kesta-settings__hint">
                  {offered
                    ? 'A USB or other printer plugged into this PC. Bills asked for here print on it.'
                    : "Printing on this PC's own printer is not available in this copy of Vendaro."}
                </span>
              </span>
            </label>
            {mode === 'local' && offered && (
              <div className="kesta-local">
                {printers.length === 0 ? (
                  <p role="status" className="kesta-settings__warning">
                    No printer is attached to this PC. Plug in the printer and switch it on, then press Refresh.
                  </p>
                ) : (
                  <>
                    <label className="kesta-local__field">
                      <span>Printer on this PC</span>
                      <select value={printerName} onChange={(event) => setPrinterName(event.target.value)}>
                        {printers.map((p) => (
                          <option key={p.name} value={p.name}>
                            {printerOptionLabel(p)}
                          </option>
                        ))}
                      </select>
                    </label>
                    {chosen?.connection === 'usb' && (
                      <p className="kesta-settings__hint kesta-local__usb">
                        <Usb size={14} aria-hidden="true" /> A USB printer attached to this PC.
                      </p>
                    )}
                    <label className="kesta-local__field">
                      <span>Printer type</span>
                      <select value={printerKind} onChange={(event) => setPrinterKind(event.target.value as PrinterKind)}>
                        {PRINTER_KINDS.map((k) => (
                          <option key={k.kind} value={k.kind}>
                            {k.label}
                          </option>
                        ))}
                      </select>
                    </label>
                  </>
                )}
                <div className="kesta-local__row">
                  <button type="button" className="secondary" onClick={() => void refresh()}>
                    <RefreshCw size={16} aria-hidden="true" /> Refresh
                  </button>
                  <button type="button" className="secondary" disabled={blocked} onClick={() => void testPrint()}>
                    Test print
                  </button>
                </div>
              </div>
            )}
            <div className="kesta-settings__actions">
              <button type="submit" disabled={blocked}>
                Save bill printer
              </button>
            </div>
          </form>
        )}
        <p role="status" className="kesta-settings__ok">
          {ok}
        </p>
        <p role="alert" className="kesta-settings__error">
          {error}
        </p>
      </section>
      <section className="kesta-settings__section" aria-labelledby="kesta-theme">
        <h3 id="kesta-theme">Theme</h3>
        <div className="theme-choice" role="radiogroup" aria-labelledby="kesta-theme">
          {cashierThemes.map((t) => (
            <label key={t.id} className="kesta-choice theme-choice__option">
              <input type="radio" name="kesta-cashier-theme" value={t.id} checked={t.id === theme} onChange={() => setTheme(t.id)} />
              <span className="theme-swatch" style={{ background: t.swatch }} aria-hidden="true" />
              <span>{t.label}</span>
              {t.id === theme && <Check size={18} aria-hidden="true" />}
            </label>
          ))}
        </div>
      </section>
    </Dialog>
  );
}
