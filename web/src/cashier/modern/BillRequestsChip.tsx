import { BellRing } from 'lucide-react';
import { useEffect, useRef, useState, type Ref } from 'react';

/**
 * Where the waiters' bill requests will show. The requests themselves come
 * with the bill-request screens; until then the list says so.
 */
export function BillRequestsChip({ ref }: { ref?: Ref<HTMLButtonElement> }) {
  const [open, setOpen] = useState(false);
  const [top, setTop] = useState(0);
  const boxRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (boxRef.current?.contains(target) || target?.closest('.nav2__bill-requests')) return;
      setOpen(false);
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      setOpen(false);
    };
    document.addEventListener('mousedown', press);
    document.addEventListener('keydown', key);
    return () => {
      document.removeEventListener('mousedown', press);
      document.removeEventListener('keydown', key);
    };
  }, [open]);

  return (
    <>
      <button
        ref={ref}
        type="button"
        className="nav2__button nav2__bill-requests"
        aria-label="Bill requests"
        title="Bill requests"
        aria-expanded={open}
        onClick={(event) => {
          setTop(event.currentTarget.getBoundingClientRect().top);
          setOpen((o) => !o);
        }}
      >
        <BellRing size={20} aria-hidden="true" />
      </button>
      {open && (
        <div ref={boxRef} className="ops-menu" role="group" aria-label="Bill requests" style={{ top }}>
          <h2 className="ops-menu__title">Bill requests</h2>
          <p className="ops-menu__note">The waiters’ bill requests are not built yet.</p>
        </div>
      )}
    </>
  );
}
