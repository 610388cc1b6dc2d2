import { eventsAndHealthSuite } from '../lib/eventsHealthSuite.ts';

eventsAndHealthSuite('real');
