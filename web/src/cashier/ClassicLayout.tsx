import { NotBuiltYet } from './NotBuiltYet';

/** The Classic layout's body: order-type tabs and tables by floor. */
export function ClassicLayout() {
  return (
    <div className="cashier__standin">
      <NotBuiltYet title="Classic layout">
        <p className="muted">The order-type tabs and the tables by floor come here.</p>
      </NotBuiltYet>
    </div>
  );
}
